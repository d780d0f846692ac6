// fendaro-standin-server: the shop server and the update server on 127.0.0.1,
// for running the desktop host without the real services.
#include "StandinServer.h"

#include <glib.h>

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
    "(--help explains them)\n";

// Shown under --help as the description.
constexpr const char* kSecrets =
    "Secrets come from the environment only, as for the application:\n"
    "  FENDARO_WECHATPAYMERCHANTKEY  signs the WeChat prepaid orders\n"
    "  FENDARO_UPDATECHECKKEY        the key every update check must carry";

// Thrown for a bad command line. main prints it with the usage text and exits with status 2.
struct UsageError {
    std::string message;
};

std::optional<std::string> secretFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

int portFrom(std::string_view text) {
    int port = -1;
    // from_chars must consume the whole text, and the value must lie from 0 to 65535, so "80x",
    // "-1" and "70000" are all refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        throw UsageError{"not a port: " + std::string(text)};
    }
    return port;
}

standin::StandinOptions parseOptions(int argc, char** argv) {
    standin::StandinOptions options;
    // g_autofree releases each parsed string when parseOptions returns, after it has been copied
    // into options.
    g_autofree gchar* shopPort = nullptr;
    g_autofree gchar* updatePort = nullptr;
    g_autofree gchar* contentDir = nullptr;
    g_autofree gchar* version = nullptr;
    g_autofree gchar* wechatAppId = nullptr;
    gboolean broken = FALSE;
    // The all-null entry ends the table, as GOption requires.
    const GOptionEntry entries[] = {
        {"shop-port", 0, 0, G_OPTION_ARG_STRING, &shopPort, "Shop server port (default 8090; 0 picks a free one)", "N"},
        {"update-port", 0, 0, G_OPTION_ARG_STRING, &updatePort, "Update server port (default 8091; 0 picks a free one)",
         "N"},
        {"content", 0, 0, G_OPTION_ARG_FILENAME, &contentDir, "Folder whose tree becomes the update archive", "DIR"},
        {"version", 0, 0, G_OPTION_ARG_STRING, &version,
         "The web-content version the update server offers (default 1.0.0)", "TEXT"},
        {"broken", 0, 0, G_OPTION_ARG_NONE, &broken, "Serve a damaged update archive", nullptr},
        {"wechat-appid", 0, 0, G_OPTION_ARG_STRING, &wechatAppId,
         "The WeChat application identifier put into prepaid orders", "ID"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    g_autoptr(GOptionContext) context = g_option_context_new(nullptr);
    g_option_context_add_main_entries(context, entries, nullptr);
    g_option_context_set_description(context, kSecrets);
    g_autoptr(GError) error = nullptr;
    // Parsing removes every recognised option from argv and leaves argv[0], so anything left over
    // is a stray argument.
    if (!g_option_context_parse(context, &argc, &argv, &error)) throw UsageError{error->message};
    if (argc > 1) throw UsageError{"unexpected argument: " + std::string(argv[1])};
    if (shopPort) options.shopPort = portFrom(shopPort);
    if (updatePort) options.updatePort = portFrom(updatePort);
    if (contentDir) options.contentDir = contentDir;
    if (version) options.version = version;
    if (wechatAppId) options.wechatAppId = wechatAppId;
    options.broken = broken;
    options.merchantKey = secretFromEnvironment("FENDARO_WECHATPAYMERCHANTKEY");
    options.updateCheckKey = secretFromEnvironment("FENDARO_UPDATECHECKKEY");
    return options;
}

// Only warns: the servers still run, unsigned and answering every update check with no update.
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
    // Threads created later inherit this mask, so the server threads never take SIGINT or SIGTERM,
    // and both stay pending for sigwait.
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
    // The signals are blocked before the server exists, so the threads that start() creates
    // inherit the mask.
    const sigset_t endSignals = blockEndSignals();
    try {
        // Construction reads the content folder and start() binds the ports. Either may throw
        // std::runtime_error, which ends the program with status 1.
        standin::StandinServer server(options);
        server.start();
        // The addresses are printed after binding, so a requested port 0 shows the real port.
        std::cout << "shop server: " << server.shopBaseUrl() << "\n"
                  << "update server: " << server.updateBaseUrl() << "\n"
                  << "update archive: " << server.archiveUrl() << (options.broken ? " (damaged)" : "")
                  << std::endl;
        int received = 0;
        // Blocks until SIGINT or SIGTERM arrives. Both servers then stop and their threads are
        // joined before main returns 0.
        sigwait(&endSignals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "fendaro-standin-server: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
