#pragma once
// The one replaceable client of a port for the whole process (the WeChat, Alipay
// and sharing libraries). A port derives from ProcessWideClient<Port> and
// declares `static std::shared_ptr<Port> makeDefaultClient()`, the client used
// until another is installed. Main thread only.
#include <memory>
#include <utility>

namespace platform {

template <class Port>
class ProcessWideClient {
public:
    // The installed client, or a default one made on first use.
    static std::shared_ptr<Port> shared() {
        auto& client = slot();
        if (!client) client = Port::makeDefaultClient();
        return client;
    }

    // Replaces the process-wide client (nullptr: a fresh default one on next use)
    // and answers the one it replaces.
    static std::shared_ptr<Port> install(std::shared_ptr<Port> client) {
        return std::exchange(slot(), std::move(client));
    }

private:
    static std::shared_ptr<Port>& slot() {
        static std::shared_ptr<Port> client;
        return client;
    }
};

}  // namespace platform
