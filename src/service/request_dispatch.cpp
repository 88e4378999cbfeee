/*
 * Carries out one decoded request. handle_request checks the protocol version, opens the store,
 * takes the operations lock and loads the settings; then dispatch sends the variant to its handler
 * through std::visit. Each handler turns its failures into an error_response with a fixed code
 * instead of propagating them. SetPaused and SetPrefixes change the loaded settings and store
 * them, SaveSetup stores the settings it received, and GetSetup and a successful SaveSetup reply
 * through handle_get_setup, which reads the state again through its own store.
 */
#include "service/request_dispatch.h"

#include <optional>

#include "base/uuid.h"
#include "jobs/job_identity.h"
#include "jobs/manual_job.h"
#include "service/job_execution.h"
#include "service/setup_view.h"
#include "store/job_journal.h"
#include "store/settings_rules.h"
#include "store/settings_store.h"
#include "store/store.h"

namespace quorvane {
namespace {

// Joins the handler lambdas into a single visitor, one call operator per request type.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// Carries out one request with the store open, the lock held and the settings loaded.
ServiceResponse dispatch(NativeRequest&& request, const Store& store, AppSettings& settings,
                         const ServiceEnvironment& environment) {
  return std::visit(
      Overloaded{
          [&](request::GetStatus&) {
            // An empty printer name counts as not configured, so "" gives configured false just as
            // no name does.
            const bool configured = settings.printerName && !settings.printerName->empty();
            return status_response(configured, settings.printerName, settings.paused);
          },
          [&](request::GetSetup&) { return handle_get_setup(environment); },
          [&](request::SaveSetup& save) {
            AppSettings incoming = std::move(save.settings);
            // Prefixes are normalized before store_settings applies its rules; a rejection is
            // reported as INVALID_SETTINGS and the loaded settings stay unchanged.
            incoming.prefixes = normalize_prefixes(incoming.prefixes);
            if (auto stored = store_settings(store, incoming); !stored) {
              return error_response("INVALID_SETTINGS", stored.error().text());
            }
            return handle_get_setup(environment);
          },
          [&](request::PrintRandomLabel& print) {
            return execute_print_job(store, print.job, settings, JobOrigin::Automatic,
                                     environment.printing);
          },
          [&](request::PrintManualLabel& print) {
            // A code that the manual job builder rejects is answered with INVALID_CODE and the
            // builder's own message.
            auto job = build_manual_job(print.code, print.requestId);
            if (!job) {
              return error_response("INVALID_CODE", std::move(job.error()));
            }
            return execute_print_job(store, *job, settings, JobOrigin::Manual, environment.printing);
          },
          [&](request::ReprintLast&) {
            // Three outcomes: a store error, no submitted job (answered as NO_LAST_JOB) or the
            // last submitted record.
            auto last = last_submitted_job(store);
            if (!last) {
              return error_response("DATABASE_ERROR", last.error().text());
            }
            if (!*last) {
              return error_response("NO_LAST_JOB", "No submitted label is available to reprint");
            }
            auto job = parse_job_payload((*last)->payloadJson);
            if (!job) {
              return error_response("DATABASE_ERROR", job.error().text());
            }
            // The reprint gets a new job identity formed from the source job's id and a fresh
            // random UUID.
            job->jobId = reprint_job_id((*last)->sourceJobId, format_uuid(random_uuid_v4()));
            return execute_print_job(store, *job, settings, JobOrigin::Reprint, environment.printing);
          },
          [&](request::SetPaused& pause) {
            // The loaded settings are changed before storing; the reply echoes the requested state
            // as "paused" or "ready".
            settings.paused = pause.paused;
            if (auto stored = store_settings(store, settings); !stored) {
              return error_response("DATABASE_ERROR", stored.error().text());
            }
            return job_response(std::nullopt, pause.paused ? "paused" : "ready", std::nullopt);
          },
          [&](request::SetPrefixes& change) {
            // A failed store is reported here as INVALID_SETTINGS, while SetPaused reports the
            // same failure as DATABASE_ERROR.
            settings.prefixes = normalize_prefixes(change.prefixes);
            if (auto stored = store_settings(store, settings); !stored) {
              return error_response("INVALID_SETTINGS", stored.error().text());
            }
            return job_response(std::nullopt, "ready", std::nullopt);
          },
          [&](request::OpenSettings&) { return handle_open_settings(environment); },
      },
      request);
}

}  // namespace

std::expected<platform::FileLock, std::string> acquire_operations_lock(
    const std::filesystem::path& data_dir) {
  // The lock file is "operations.lock" directly inside the store's data folder.
  return platform::FileLock::acquire(data_dir / "operations.lock");
}

ServiceResponse handle_get_setup(const ServiceEnvironment& environment) {
  auto state = load_app_state(environment.store, environment.printing.queries);
  if (!state) {
    return error_response("SETUP_FAILED", std::move(state.error()));
  }
  // The reply is "ready" with the setup view attached as a generic JSON value.
  ServiceResponse response = job_response(std::nullopt, "ready", std::nullopt);
  response.setup = app_state_to_value(*state);
  return response;
}

ServiceResponse handle_open_settings(const ServiceEnvironment& environment) {
  if (auto started = environment.open_setup_window(); !started) {
    return error_response("OPEN_SETTINGS_FAILED", std::move(started.error()));
  }
  return job_response(std::nullopt, "ready", "Settings opened");
}

ServiceResponse handle_request(NativeRequest request, const ServiceEnvironment& environment) {
  // The version is checked before anything is opened, so an unsupported request never touches the
  // store.
  if (request_version(request) != 1) {
    return error_response("UNSUPPORTED_VERSION", "Only protocol version 1 is supported");
  }
  auto store = open_store(environment.store);
  if (!store) {
    return error_response("DATABASE_ERROR", store.error().text());
  }
  ServiceResponse response;
  {
    auto lock = acquire_operations_lock(store->data_dir());
    if (!lock) {
      // Failing to get the lock is answered with HELPER_BUSY and the lock's error text.
      return error_response("HELPER_BUSY", std::move(lock.error()));
    }
    auto settings = load_settings(*store);
    if (!settings) {
      return error_response("DATABASE_ERROR", settings.error().text());
    }
    // The request runs while the lock is held, with the settings loaded under that lock.
    response = dispatch(std::move(request), *store, *settings, environment);
    // Leaving this scope drops the settings, then releases the lock; the store closes after.
  }
  return response;
}

}  // namespace quorvane
