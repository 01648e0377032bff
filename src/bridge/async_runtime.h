// The async runtime: a pool of worker threads, created on first use, on which tasks run detached.
// Nothing waits for a task and nothing cancels it; a task answers whatever it owes by itself.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/invoke.h"

namespace pennon::bridge {

class AsyncTask {
  public:
    virtual ~AsyncTask() = default;
    virtual void run() = 0;
};

// Safe from any thread. The task runs once on a worker thread and is destroyed there. An exception
// that escapes the task is written to standard error; the worker goes on with the next task.
void spawn_detached(std::unique_ptr<AsyncTask> task);

// Runs a page command's body as a detached task. The body answers the call; when an exception
// escapes it instead, the exception is written to standard error and the call is rejected with
// "internal error in command {name}: {what}". Either way the call is answered exactly once.
using CommandBody = std::function<void(platform::CommandRequest request)>;
void spawn_command(platform::CommandRequest request, CommandBody body);

// Runs a move-only callable as a detached task.
template <typename Work>
void spawn_detached(Work work) {
    class CallableTask final : public AsyncTask {
      public:
        explicit CallableTask(Work work) : work_(std::move(work)) {}
        void run() override { work_(); }

      private:
        Work work_;
    };
    spawn_detached(std::unique_ptr<AsyncTask>(std::make_unique<CallableTask>(std::move(work))));
}

}  // namespace pennon::bridge
