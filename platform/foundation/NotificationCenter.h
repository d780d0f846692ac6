#pragma once
// The default notification centre: post and observe by name, from any sender.
// Delivery is synchronous on the posting thread; an observer removed while a
// post is under way is not called after its removal.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender
    nlohmann::json userInfo;       // null when there is none
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    // Block-style registration: the handle ends the observation when passed to
    // removeObserver (dropping it does not).
    using Token = std::shared_ptr<const void>;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    Token addObserverForName(const std::string& name, Handler handler);
    // Removes every registration of the observer (or of the token) for every name.
    void removeObserver(const void* observerOrToken);

    void post(const Notification& notification);
    void post(const std::string& name, const void* object, nlohmann::json userInfo = nullptr);

private:
    struct Registration;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace platform
