#pragma once
// Where update installs run: off the main thread, one after the other in the
// order they were asked for, so two installs never share the staging folder
// and the later one always lands last. A thread drains the queue and ends when
// it is empty; an idle process holds no install thread.
#include <deque>
#include <functional>
#include <mutex>

namespace platform::content {

class InstallQueue {
public:
    // The one queue of the process. It is never destroyed, so a job still
    // running while the process exits never meets a destroyed queue.
    static InstallQueue& shared();

    // Runs `job` on the install thread after every job
    // posted before it. A job reports back through the main queue and holds
    // nothing that must be released on the main thread.
    void post(std::function<void()> job);

private:
    InstallQueue() = default;
    static void yieldToThePage();
    void drain();

    static constexpr int kInstallNiceness = 10;

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    bool draining_ = false;
};

}  // namespace platform::content
