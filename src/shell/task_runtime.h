#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "service/service_response.h"

namespace quorvane {

// Runs blocking work away from the event loop and brings its result back to it.
class TaskRuntime {
 public:
  using Job = std::function<ServiceResponse()>;
  // The job's reply, or the text of its failure (it threw).
  using Completion = std::function<void(std::expected<ServiceResponse, std::string>)>;

  virtual ~TaskRuntime() = default;
  // Starts `job` on a worker thread and returns at once; `done` runs later on the thread whose
  // main loop called this.
  virtual void spawn_blocking(Job job, Completion done) = 0;
};

// Worker threads of the GLib pool, with results delivered on the calling thread's main context.
[[nodiscard]] std::unique_ptr<TaskRuntime> main_loop_task_runtime();

}  // namespace quorvane
