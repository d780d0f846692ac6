/*
 * Keeps registrations in a vector of shared pointers under one mutex. post copies the matching
 * ones out, releases the lock and calls each handler that is still active. Removal clears the
 * active flag before erasing, so a post already under way skips the removed entry while its copy
 * keeps the registration alive.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace platform {

struct NotificationCenter::Registration {
    const void* observer;
    std::string name;  // empty: every name
    Handler handler;
    // Atomic because removal may clear it on one thread while a post on another thread reads it.
    std::atomic<bool> active{true};
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->name = name;
    registration->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(registration));
}

NotificationCenter::Token NotificationCenter::addObserverForName(const std::string& name, Handler handler) {
    // Its fresh address serves as the observer key; the registration holds only that address, so
    // dropping the token leaves it registered.
    auto token = std::make_shared<char>(0);
    addObserver(token.get(), name, std::move(handler));
    return token;
}

void NotificationCenter::removeObserver(const void* observerOrToken) {
    std::lock_guard lock(mutex_);
    // stable_partition keeps the remaining registrations in the order they were added.
    auto removed = std::stable_partition(registrations_.begin(), registrations_.end(),
                                         [&](const auto& r) { return r->observer != observerOrToken; });
    for (auto it = removed; it != registrations_.end(); ++it) (*it)->active = false;
    registrations_.erase(removed, registrations_.end());
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Registration>> receivers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& r : registrations_)
            if (r->name.empty() || r->name == notification.name) receivers.push_back(r);
    }
    // Handlers run without the lock: they may observe, remove or post in turn.
    for (const auto& r : receivers)
        if (r->active) r->handler(notification);
}

void NotificationCenter::post(const std::string& name, const void* object, nlohmann::json userInfo) {
    post(Notification{name, object, std::move(userInfo)});
}

}  // namespace platform
