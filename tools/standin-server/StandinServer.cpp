#include "StandinServer.h"

#include "ArchiveBuilder.h"
#include "ShopAnswers.h"
#include "UpdateAnswers.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <stdexcept>

namespace standin {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kJson = "application/json; charset=utf-8";

// Keeps an absent parameter apart from an empty one, which updateCheckAnswer treats differently.
std::optional<std::string> queryValue(const httplib::Request& request, const char* key) {
    if (!request.has_param(key)) return std::nullopt;
    return request.get_param_value(key);
}

std::string buildUpdateArchive(const StandinOptions& options) {
    std::vector<ArchiveEntry> entries;
    if (options.contentDir) entries = readContentTree(*options.contentDir);
    // Only a top-level file named "version" counts; a folder of that name is stored as "version/".
    // The added entry carries the current time and, being added after sorting, comes last.
    const bool hasVersion = std::any_of(entries.begin(), entries.end(),
                                        [](const ArchiveEntry& e) { return e.name == "version"; });
    if (!hasVersion) entries.push_back({"version", options.version, static_cast<long>(std::time(nullptr))});
    const std::string archive = buildZipArchive(entries);
    return options.broken ? damagedArchive(archive) : archive;
}

// httplib's default also sets SO_REUSEPORT, with which a second server would
// share a port that one already listens on instead of failing.
void refuseSharedPorts(httplib::Server& server) {
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

// Port 0 lets the system choose. bind_to_any_port returns the chosen port or a negative value, so
// start() tests either result with <= 0.
int bindLoopback(httplib::Server& server, int port) {
    if (port == 0) return server.bind_to_any_port(kLoopback);
    return server.bind_to_port(kLoopback, port) ? port : -1;
}

void waitUntilRunning(const httplib::Server& server) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond and gives up silently after ten seconds.
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void writeToStandardError(const std::string& line) {
    std::cerr << line << std::endl;
}

}  // namespace

StandinServer::StandinServer(StandinOptions options, RequestLog log)
    : options_(std::move(options)),
      log_(log ? std::move(log) : RequestLog(writeToStandardError)),
      archive_(buildUpdateArchive(options_)) {
    refuseSharedPorts(shop_);
    refuseSharedPorts(update_);
    routeShop();
    routeUpdate();
    logRequests(shop_, "shop");
    logRequests(update_, "update");
}

StandinServer::~StandinServer() {
    stop();
}

void StandinServer::start() {
    shopPort_ = bindLoopback(shop_, options_.shopPort);
    if (shopPort_ <= 0) {
        throw std::runtime_error("cannot listen on " + std::string(kLoopback) + ":" +
                                 std::to_string(options_.shopPort));
    }
    updatePort_ = bindLoopback(update_, options_.updatePort);
    if (updatePort_ <= 0) {
        shop_.stop();
        throw std::runtime_error("cannot listen on " + std::string(kLoopback) + ":" +
                                 std::to_string(options_.updatePort));
    }
    shopThread_ = std::thread([this] { shop_.listen_after_bind(); });
    updateThread_ = std::thread([this] { update_.listen_after_bind(); });
    // A server that has not yet entered its loop ignores stop(), so stop()
    // right after start() would wait for ever on a server still to begin.
    waitUntilRunning(shop_);
    waitUntilRunning(update_);
}

void StandinServer::stop() {
    shop_.stop();
    update_.stop();
    // Only existing threads are joined, so a second call, or a call without start(), joins
    // nothing.
    if (shopThread_.joinable()) shopThread_.join();
    if (updateThread_.joinable()) updateThread_.join();
}

std::string StandinServer::shopBaseUrl() const {
    // Before start() the ports are 0 and these addresses end in :0. When port 0 is requested, the
    // real port is known only after binding.
    return "http://" + std::string(kLoopback) + ":" + std::to_string(shopPort_) + "/";
}

std::string StandinServer::updateBaseUrl() const {
    return "http://" + std::string(kLoopback) + ":" + std::to_string(updatePort_);
}

std::string StandinServer::archiveUrl() const {
    return updateBaseUrl() + "/archives/web.zip";
}

void StandinServer::routeShop() {
    shop_.Get("/kvtws/v1/vomra/wxpay/native", [this](const httplib::Request& req, httplib::Response& res) {
        const WeChatOrderQuery query{queryValue(req, "out_trade_no"), queryValue(req, "access_token"),
                                     queryValue(req, "source")};
        const WeChatMerchant merchant{options_.wechatAppId, options_.wechatMerchantId, options_.merchantKey};
        res.set_content(wechatPrepaidOrder(query, merchant).dump(), kJson);
    });
    // (.+) is greedy and may span slashes. The whole capture is the order number that alipayOrder
    // checks.
    shop_.Get(R"(/kvtws/v1/vomra/alipay/(.+)/aliPay)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(alipayOrder(req.matches[1].str()).dump(), kJson);
    });
}

void StandinServer::routeUpdate() {
    update_.Get("/appVersion/version/checkUpload", [this](const httplib::Request& req, httplib::Response& res) {
        // archiveUrl() reads updatePort_, which start() sets before the listen threads begin.
        const UpdateOffer offer{options_.version, archiveUrl(), options_.updateCheckKey};
        const nlohmann::json answer =
            updateCheckAnswer(queryValue(req, "secret_key"), queryValue(req, "version_no"), offer);
        res.set_content(answer.dump(), kJson);
    });
    update_.Get("/archives/web.zip", [this](const httplib::Request&, httplib::Response& res) {
        // Every download gets the same in-memory bytes, whole or cut short.
        res.set_content(archive_, "application/zip");
    });
}

void StandinServer::logRequests(httplib::Server& server, const std::string& name) {
    // name is captured by copy because the logger runs on a server thread long after this call
    // returns. req.path holds no query string.
    server.set_logger([this, name](const httplib::Request& req, const httplib::Response& res) {
        log_(name + " " + req.method + " " + req.path + " " + std::to_string(res.status));
    });
}

}  // namespace standin
