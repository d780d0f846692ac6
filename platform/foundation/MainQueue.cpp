#include "platform/foundation/MainQueue.h"

#include <glib.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::mainqueue {

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id mainThreadId = std::this_thread::get_id();

struct PendingTasks {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool drainScheduled = false;
};

// Never destroyed: a worker thread (an install, a download) may still post
// while the process runs its exit handlers.
PendingTasks& pending() {
    static auto* instance = new PendingTasks;
    return *instance;
}

std::mutex loopMutex;
GMainLoop* runningLoop = nullptr;

// One idle source drains every task posted so far, in order; tasks posted while
// it runs are taken by the same drain.
gboolean drain(gpointer) {
    auto& queue = pending();
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.tasks.empty()) {
                queue.drainScheduled = false;
                return G_SOURCE_REMOVE;
            }
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        task();
    }
}

}  // namespace

void post(std::function<void()> task) {
    auto& queue = pending();
    bool schedule = false;
    {
        std::lock_guard lock(queue.mutex);
        queue.tasks.push_back(std::move(task));
        schedule = !queue.drainScheduled;
        queue.drainScheduled = true;
    }
    if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

void postAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    auto* held = new std::function<void()>(std::move(task));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, delay.count())),
        [](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool isMainThread() { return std::this_thread::get_id() == mainThreadId; }

void run() {
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    {
        std::lock_guard lock(loopMutex);
        runningLoop = loop;
    }
    g_main_loop_run(loop);
    {
        std::lock_guard lock(loopMutex);
        runningLoop = nullptr;
    }
}

void quit() {
    std::lock_guard lock(loopMutex);
    if (runningLoop) g_main_loop_quit(runningLoop);
}

}  // namespace platform::mainqueue
