/*
 * Holds the store's SQL: one schema batch run at every open, plus fixed statements for the
 * settings row and the print-job table. Settings are kept as a single 'profile' row whose value an
 * upsert replaces. A print job is inserted as 'queued' with equal created and updated times, later
 * changes status together with its error and spool reference, and is listed newest-updated first,
 * matching the descending index on updated_at. Parameters are positional ?N, and callers bind them
 * by those numbers.
 */
#pragma once

// Every statement the store runs, exactly as prepared. Each operation prepares its own and
// finalizes it before returning; there is no statement cache.

#include <string_view>

namespace quorvane::store_sql {

// Applied at every open; on an existing database only the journal mode is set again.
inline constexpr std::string_view kSchemaBatch =
    "PRAGMA journal_mode=WAL;\n"
    "             CREATE TABLE IF NOT EXISTS settings (\n"
    "               key TEXT PRIMARY KEY,\n"
    "               value TEXT NOT NULL\n"
    "             );\n"
    "             CREATE TABLE IF NOT EXISTS print_jobs (\n"
    "               job_id TEXT PRIMARY KEY,\n"
    "               source_job_id TEXT NOT NULL,\n"
    "               code TEXT NOT NULL,\n"
    "               payload_json TEXT NOT NULL,\n"
    "               status TEXT NOT NULL,\n"
    "               created_at TEXT NOT NULL,\n"
    "               updated_at TEXT NOT NULL,\n"
    "               error TEXT,\n"
    "               spool_reference TEXT\n"
    "             );\n"
    "             CREATE INDEX IF NOT EXISTS idx_print_jobs_updated\n"
    "               ON print_jobs(updated_at DESC);";

// Returns no row until settings are first stored.
inline constexpr std::string_view kLoadSettings = "SELECT value FROM settings WHERE key = 'profile'";
// ?1 is the settings text; an existing 'profile' row has its value replaced.
inline constexpr std::string_view kStoreSettings =
    "INSERT INTO settings(key, value) VALUES('profile', ?1)\n"
    "             ON CONFLICT(key) DO UPDATE SET value = excluded.value";

inline constexpr std::string_view kJobStatusLookup = "SELECT status FROM print_jobs WHERE job_id = ?1";
// ?1 is the job, ?2 the new updated time; the error is cleared and created_at is kept.
inline constexpr std::string_view kJobRequeue =
    "UPDATE print_jobs SET status='queued', error=NULL, updated_at=?2 WHERE job_id=?1";
// ?5 fills both created_at and updated_at, so a new job has equal times.
inline constexpr std::string_view kJobInsert =
    "INSERT INTO print_jobs(job_id, source_job_id, code, payload_json, status, created_at, "
    "updated_at)\n"
    "             VALUES(?1, ?2, ?3, ?4, 'queued', ?5, ?5)";
// Order: job ?1, status ?2, error ?3, spool reference ?4, time ?5.
inline constexpr std::string_view kJobStatusUpdate =
    "UPDATE print_jobs SET status=?2, error=?3, spool_reference=?4, updated_at=?5 WHERE job_id=?1";
// ?1 is the maximum number of rows.
inline constexpr std::string_view kRecentJobs =
    "SELECT job_id, source_job_id, code, payload_json, status, created_at, updated_at, error, "
    "spool_reference\n"
    "             FROM print_jobs ORDER BY updated_at DESC LIMIT ?1";
inline constexpr std::string_view kLastSubmittedJob =
    "SELECT job_id, source_job_id, code, payload_json, status, created_at, updated_at, error, "
    "spool_reference\n"
    "             FROM print_jobs WHERE status='submitted' ORDER BY updated_at DESC LIMIT 1";

}  // namespace quorvane::store_sql
