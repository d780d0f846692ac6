#pragma once
// The stand-in shop and update servers, each on its own port of 127.0.0.1.
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace standin {

struct StandinOptions {
    int shopPort = 8090;    // 0: any free port
    int updatePort = 8091;  // 0: any free port
    std::optional<std::filesystem::path> contentDir;
    std::string version = "1.0.0";
    bool broken = false;
    std::string wechatAppId = "wx0123456789abcdef";
    std::string wechatMerchantId = "1900000000";
    std::optional<std::string> merchantKey;
    std::optional<std::string> updateCheckKey;
};

// One line per request: which server, method, path and status. Query values
// never reach it: they carry access tokens and the update-check key.
using RequestLog = std::function<void(const std::string& line)>;

class StandinServer {
public:
    // Builds the update archive from the content folder (plus a `version`
    // entry holding the offered version when the folder has none).
    // Throws std::runtime_error when the folder cannot be read.
    explicit StandinServer(StandinOptions options, RequestLog log = {});
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Binds both servers to 127.0.0.1 and serves on two threads.
    // Throws std::runtime_error when a port cannot be bound.
    void start();
    void stop();

    int shopPort() const { return shopPort_; }
    int updatePort() const { return updatePort_; }
    std::string shopBaseUrl() const;    // with a closing "/"
    std::string updateBaseUrl() const;  // without one
    std::string archiveUrl() const;
    const std::string& archive() const { return archive_; }

private:
    void routeShop();
    void routeUpdate();
    void logRequests(httplib::Server& server, const std::string& name);

    StandinOptions options_;
    RequestLog log_;
    std::string archive_;
    httplib::Server shop_;
    httplib::Server update_;
    int shopPort_ = 0;
    int updatePort_ = 0;
    std::thread shopThread_;
    std::thread updateThread_;
};

}  // namespace standin
