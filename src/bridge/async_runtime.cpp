#include "bridge/async_runtime.h"

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "base/fatal.h"

namespace pennon::bridge {

namespace {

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
            } catch (const std::exception&) {
                // A task answers its own call; an escaped exception must not end the worker.
            }
            task.reset();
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

}  // namespace pennon::bridge
