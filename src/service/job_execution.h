#pragma once

#include "jobs/random_label_job.h"
#include "printing/print_platform.h"
#include "service/service_response.h"
#include "settings/app_settings.h"
#include "store/store.h"

namespace quorvane {

// Where a job comes from: the extension's automatic prints, a label asked for by hand, or the
// last submitted label printed again.
enum class JobOrigin { Automatic, Manual, Reprint };

// Carries one job from the gates and rules through the journal claim, rendering and printing to
// its reply; every failure is a reply. Runs inside the caller's operations lock. Automatic jobs
// are stopped by the pause flag and checked against the prefix list; manual and reprint jobs
// are not.
[[nodiscard]] ServiceResponse execute_print_job(const Store& store, const RandomLabelJob& job,
                                                const AppSettings& settings, JobOrigin origin,
                                                const PrintPlatform& platform);

}  // namespace quorvane
