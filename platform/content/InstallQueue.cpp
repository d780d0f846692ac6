#include "platform/content/InstallQueue.h"

#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace platform::content {

InstallQueue& InstallQueue::shared() {
    static auto* queue = new InstallQueue;
    return *queue;
}

void InstallQueue::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (draining_) return;
    draining_ = true;
    std::thread([this] {
        yieldToThePage();
        drain();
    }).detach();
}

// The install shares the cores with the page (the web process and the main
// thread): it runs at a lower priority, and so do the threads it starts, which
// take the priority of the thread that starts them.
void InstallQueue::yieldToThePage() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kInstallNiceness); }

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

}  // namespace platform::content
