#pragma once
// Work that makes more of itself as it goes, such as the folders met while
// walking a tree, done by several threads at once.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::content {

template <class Task>
class WorkList {
public:
    explicit WorkList(std::vector<Task> initial) : tasks_(initial.begin(), initial.end()) {}

    // From inside a task: more work for any thread.
    void add(Task task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        changed_.notify_one();
    }

    // Runs `work` on every task, those added meanwhile included, on `threads`
    // threads (this one among them); returns when no task is left or running.
    void run(unsigned threads, const std::function<void(Task&)>& work) {
        auto drain = [&] {
            for (;;) {
                Task task;
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return !tasks_.empty() || running_ == 0; });
                    if (tasks_.empty()) return;
                    // The newest first: a walk goes deep before wide and keeps few tasks.
                    task = std::move(tasks_.back());
                    tasks_.pop_back();
                    ++running_;
                }
                work(task);
                std::lock_guard lock(mutex_);
                if (--running_ == 0 && tasks_.empty()) changed_.notify_all();
            }
        };
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(drain);
        drain();
        for (auto& helper : helpers) helper.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    unsigned running_ = 0;
};

}  // namespace platform::content
