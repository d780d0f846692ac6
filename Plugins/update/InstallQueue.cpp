/*
 * Runs posted jobs one at a time, in posting order, on a detached thread that lives only while
 * jobs remain; draining_ changes only under the mutex, so one thread takes jobs at a time.
 */
#include "Plugins/update/InstallQueue.h"

#include <thread>

namespace update {

InstallQueue& InstallQueue::shared() {
    // Never destroyed, so the detached thread's this stays valid.
    static auto* queue = new InstallQueue;
    return *queue;
}

void InstallQueue::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (draining_) return;
    draining_ = true;
    std::thread([this] { drain(); }).detach();
}

void InstallQueue::drain() {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                draining_ = false;
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace update
