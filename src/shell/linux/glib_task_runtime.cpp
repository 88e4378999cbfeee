#include <gio/gio.h>

#include <exception>
#include <optional>

#include "shell/task_runtime.h"

namespace quorvane {
namespace {

struct PendingJob {
  TaskRuntime::Job job;
  TaskRuntime::Completion done;
  std::optional<std::expected<ServiceResponse, std::string>> result;
};

void delete_pending_job(gpointer data) { delete static_cast<PendingJob*>(data); }

// Runs on a pool thread. A job that throws is a failed task, not a crash of the application.
void run_pending_job(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* pending = static_cast<PendingJob*>(data);
  try {
    pending->result = pending->job();
    pending->job = nullptr;
  } catch (const std::exception& error) {
    pending->result = std::unexpected(std::string("the print task failed: ") + error.what());
  } catch (...) {
    pending->result = std::unexpected(std::string("the print task failed"));
  }
  g_task_return_boolean(task, TRUE);
}

// Runs on the main context that started the job. The completion is taken out of the task, so
// that what it holds (the page's reply) is released here and not on whichever thread drops the
// task last.
void finish_pending_job(GObject*, GAsyncResult* result, gpointer) {
  auto* pending = static_cast<PendingJob*>(g_task_get_task_data(G_TASK(result)));
  TaskRuntime::Completion done = std::move(pending->done);
  pending->done = nullptr;
  auto outcome = std::move(*pending->result);
  pending->result.reset();
  done(std::move(outcome));
}

class GlibTaskRuntime final : public TaskRuntime {
 public:
  void spawn_blocking(Job job, Completion done) override {
    auto* pending = new PendingJob{std::move(job), std::move(done), std::nullopt};
    GTask* task = g_task_new(nullptr, nullptr, finish_pending_job, nullptr);
    g_task_set_task_data(task, pending, delete_pending_job);
    g_task_run_in_thread(task, run_pending_job);
    g_object_unref(task);
  }
};

}  // namespace

std::unique_ptr<TaskRuntime> main_loop_task_runtime() { return std::make_unique<GlibTaskRuntime>(); }

}  // namespace quorvane
