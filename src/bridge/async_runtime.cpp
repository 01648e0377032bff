#include "bridge/async_runtime.h"

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/diagnostic.h"
#include "base/fatal.h"

namespace pennon::bridge {

namespace {

// What an exception says about itself.
std::string exception_text(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception of an unknown type";
    }
}

void log_line(std::string_view text) {
    write_stderr_line("pennonry: " + std::string(text));
}

// Workers are started when a task arrives and none is idle, up to `max_workers`; a task that
// waits on a dialog then never holds up another one. Workers live as long as the process.
class WorkerPool {
  public:
    void spawn(std::unique_ptr<AsyncTask> task) {
        std::unique_lock lock(mutex_);
        queue_.push_back(std::move(task));
        // Idle workers that have not woken yet each take one queued task.
        if (idle_ < queue_.size() && workers_ < max_workers) start_worker();
        lock.unlock();
        ready_.notify_one();
    }

  private:
    static constexpr std::size_t max_workers = 32;

    // Called with the lock held.
    void start_worker() {
        try {
            std::thread([this] { work(); }).detach();
            ++workers_;
        } catch (const std::system_error& error) {
            // With at least one worker the task waits its turn; with none it would never run.
            if (workers_ == 0) {
                fatal(std::string("unable to start a worker thread: ") + error.what());
            }
        }
    }

    void work() {
        pthread_setname_np(pthread_self(), "pennon-worker");
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [this] { return !queue_.empty(); });
            --idle_;
            std::unique_ptr<AsyncTask> task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            try {
                task->run();
            } catch (...) {
                // An escaped exception must not end the worker.
                log_line("a task on a worker thread ended with an exception: " +
                         exception_text(std::current_exception()));
            }
            try {
                task.reset();
            } catch (...) {
                log_line("a task on a worker thread failed to clean up");
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<AsyncTask>> queue_;
    std::size_t workers_ = 0;
    std::size_t idle_ = 0;
};

WorkerPool& worker_pool() {
    // Never destroyed: its detached workers run until the process ends.
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
}

}  // namespace

void spawn_detached(std::unique_ptr<AsyncTask> task) {
    worker_pool().spawn(std::move(task));
}

void spawn_command(platform::CommandRequest request, CommandBody body) {
    spawn_detached([request = std::move(request), body = std::move(body)]() mutable {
        // A copy of the reply outlives the body's, which an exception takes with it.
        platform::CommandReply reply = request.reply;
        const std::string name = request.command;
        try {
            body(std::move(request));
        } catch (...) {
            const std::string what = exception_text(std::current_exception());
            log_line("command " + name + " ended with an exception: " + what);
            reply.reject("internal error in command " + name + ": " + what);
        }
    });
}

}  // namespace pennon::bridge
