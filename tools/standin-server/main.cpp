// fendaro-standin-server: the shop server and the update server on 127.0.0.1,
// for running the desktop host without the real services.
#include "StandinServer.h"

#include <csignal>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: fendaro-standin-server [--shop-port N] [--update-port N] [--content DIR]\n"
    "                              [--version TEXT] [--broken] [--wechat-appid ID]\n"
    "  --shop-port N      shop server port (default 8090; 0 picks a free one)\n"
    "  --update-port N    update server port (default 8091; 0 picks a free one)\n"
    "  --content DIR      folder whose tree becomes the update archive\n"
    "  --version TEXT     the web-content version the update server offers (default 1.0.0)\n"
    "  --broken           serve a damaged update archive\n"
    "  --wechat-appid ID  the WeChat application identifier put into prepaid orders\n"
    "Secrets come from the environment only, as for the application:\n"
    "  FENDARO_WECHATPAYMERCHANTKEY  signs the WeChat prepaid orders\n"
    "  FENDARO_UPDATECHECKKEY        the key every update check must carry\n";

struct UsageError {
    std::string message;
};

std::optional<std::string> secretFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

int portFrom(std::string_view text) {
    int port = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        throw UsageError{"not a port: " + std::string(text)};
    }
    return port;
}

standin::StandinOptions parseOptions(int argc, char** argv) {
    standin::StandinOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--broken") {
            options.broken = true;
            continue;
        }
        if (i + 1 >= argc) throw UsageError{"unknown option or missing value: " + std::string(option)};
        const std::string value = argv[++i];
        if (option == "--shop-port") options.shopPort = portFrom(value);
        else if (option == "--update-port") options.updatePort = portFrom(value);
        else if (option == "--content") options.contentDir = value;
        else if (option == "--version") options.version = value;
        else if (option == "--wechat-appid") options.wechatAppId = value;
        else throw UsageError{"unknown option: " + std::string(option)};
    }
    options.merchantKey = secretFromEnvironment("FENDARO_WECHATPAYMERCHANTKEY");
    options.updateCheckKey = secretFromEnvironment("FENDARO_UPDATECHECKKEY");
    return options;
}

void reportMissingSecrets(const standin::StandinOptions& options) {
    if (!options.merchantKey) {
        std::cerr << "FENDARO_WECHATPAYMERCHANTKEY is not set: WeChat prepaid orders carry no sign\n";
    }
    if (!options.updateCheckKey) {
        std::cerr << "FENDARO_UPDATECHECKKEY is not set: every update check is answered with no update\n";
    }
}

// The servers answer on their own threads; the main thread only waits for the
// signal to end, so no signal handler has to touch them.
sigset_t blockEndSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

}  // namespace

int main(int argc, char** argv) {
    standin::StandinOptions options;
    try {
        options = parseOptions(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << error.message << "\n" << kUsage;
        return 2;
    }
    reportMissingSecrets(options);
    const sigset_t endSignals = blockEndSignals();
    try {
        standin::StandinServer server(options);
        server.start();
        std::cout << "shop server: " << server.shopBaseUrl() << "\n"
                  << "update server: " << server.updateBaseUrl() << "\n"
                  << "update archive: " << server.archiveUrl() << (options.broken ? " (damaged)" : "")
                  << std::endl;
        int received = 0;
        sigwait(&endSignals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "fendaro-standin-server: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
