/* The floor for a get_status: the same SQLite work as the host's (data folder, open, busy
 * time-out, schema batch, operations lock, the settings SELECT, close) and the same framing, in
 * plain C with nothing else linked. Serves frames on standard input until it ends. */
#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

/* Runs as one sqlite3_exec batch on every request; the IF NOT EXISTS clauses let it succeed on a
   database that earlier requests already created. */
static const char kSchema[] =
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

/* Sent unchanged after each successful answer; its length on the wire is sizeof kReply - 1, which
   leaves out the terminating NUL. */
static const char kReply[] = "{\"ok\":true,\"status\":\"ready\",\"configured\":false}";

/* Returns 1 only when all `size` bytes have arrived, retrying reads that a signal interrupted; end
   of input or an error, even partway through, returns 0 and ends the serving loop in main. */
static int read_exact(char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(STDIN_FILENO, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    got += (size_t)n;
  }
  return 1;
}

/* Creates each ancestor by cutting the string at every slash in turn, then the full path. For
   "/a/b" it calls mkdir("/a") and then mkdir("/a/b"). Starting at path + 1 keeps a leading slash
   from producing mkdir(""). mkdir failures, such as folders that already exist, are ignored. */
static void make_folders(char* path) {
  for (char* at = path + 1; *at != '\0'; ++at) {
    if (*at != '/') continue;
    *at = '\0';
    mkdir(path, 0755);
    *at = '/';
  }
  mkdir(path, 0755);
}

/* Returns 1 only when the settings query steps to a row or to done; any earlier failure returns 0,
   which makes main exit with 1. The fetched value itself is never read. */
static int answer(const char* data_dir) {
  char path[4096];
  snprintf(path, sizeof path, "%s", data_dir);
  make_folders(path);
  snprintf(path, sizeof path, "%s/quorvane.sqlite3", data_dir);
  sqlite3* db = NULL;
  if (sqlite3_open_v2(path, &db, 0x8046, NULL) != SQLITE_OK) return 0;
  sqlite3_busy_timeout(db, 5000);
  if (sqlite3_exec(db, kSchema, NULL, NULL, NULL) != SQLITE_OK) return 0;
  snprintf(path, sizeof path, "%s/operations.lock", data_dir);
  /* flock with LOCK_EX blocks until any other holder of the file lock releases it. */
  int lock = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) return 0;
  sqlite3_stmt* statement = NULL;
  if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'profile'", -1, &statement,
                         NULL) != SQLITE_OK) {
    return 0;
  }
  int step = sqlite3_step(statement);
  sqlite3_finalize(statement);
  close(lock);
  sqlite3_close(db);
  return step == SQLITE_DONE || step == SQLITE_ROW;
}

int main(void) {
  const char* home = getenv("HOME");
  if (home == NULL) return 1;
  char data_dir[4096];
  snprintf(data_dir, sizeof data_dir, "%s/.local/share/Quorvane/Quorvane/data", home);
  unsigned char length[4];
  while (read_exact((char*)length, 4)) {
    /* The length prefix is little-endian: bytes 22 00 00 00 give 34. The last byte is cast first
       because a promoted int shifted left by 24 can overflow. */
    uint32_t n = length[0] | length[1] << 8 | length[2] << 16 | (uint32_t)length[3] << 24;
    char* body = malloc(n);
    /* The body is read only so that the input stays framed; its contents never change the reply. */
    if (body == NULL || !read_exact(body, n)) return 1;
    free(body);
    if (!answer(data_dir)) return 1;
    uint32_t size = sizeof kReply - 1;
    unsigned char frame[4 + sizeof kReply];
    frame[0] = size & 0xFF;
    frame[1] = (size >> 8) & 0xFF;
    frame[2] = (size >> 16) & 0xFF;
    frame[3] = (size >> 24) & 0xFF;
    memcpy(frame + 4, kReply, size);
    if (write(STDOUT_FILENO, frame, 4 + size) != (ssize_t)(4 + size)) return 1;
  }
  return 0;
}
