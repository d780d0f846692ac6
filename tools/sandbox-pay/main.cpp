// fendaro-sandbox-pay: plays the WeChat and Alipay applications on the desktop.
// It takes the pay request URL that the application opens, lets the user pick
// the outcome (or takes it from an option, the environment or a file), and
// opens the application's return URL with that outcome.
#include "SandboxPay.h"

#include "platform/foundation/Settings.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

// Printed on standard error after every usage error, before exit code 2.
constexpr const char* kUsage =
    "usage: fendaro-sandbox-pay [--outcome success|fail|cancel] [--outcome-file FILE] URL\n"
    "(--help explains them)\n";

// Shown by --help as the description, through g_option_context_set_description.
constexpr const char* kEnvironment =
    "Without --outcome or --outcome-file, FENDARO_SANDBOX_OUTCOME and FENDARO_SANDBOX_OUTCOME_FILE\n"
    "are used in the same way; otherwise a dialog asks. The merchant key that checks the signature\n"
    "of WeChat pay requests is \"wechatPayMerchantKey\" of the JSON file that\n"
    "FENDARO_SANDBOX_SECRETS_FILE names (used only when no one but the user can read it),\n"
    "or FENDARO_WECHATPAYMERCHANTKEY when set.";

// How long waitForOutcomeWord keeps polling an empty outcome file before giving up.
constexpr auto kOutcomeFileWait = std::chrono::minutes(10);

struct Options {
    // Absent when neither the option nor, in the case where both options are missing, the
    // environment gave one.
    std::optional<std::string> outcome;
    std::optional<std::string> outcomeFile;
    std::string url;
};

// An empty value counts as unset, so FENDARO_SANDBOX_OUTCOME= behaves like no variable at all.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The application keeps its secrets from every process it starts, this one
// included, so the key comes from a user-only file that names it.
std::optional<std::string> merchantKey() {
    // The environment variable wins; the secrets file is read only when it is unset or empty.
    if (auto key = environment("FENDARO_WECHATPAYMERCHANTKEY")) return key;
    auto file = environment("FENDARO_SANDBOX_SECRETS_FILE");
    // Without the secrets-file variable there is no key, and WeChat signatures go unchecked.
    return file ? platform::settings::secretInFile(*file, "wechatPayMerchantKey") : std::nullopt;
}

// The options, or nothing with the reason in `error`.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    // g_autofree releases whatever GLib parses into these when the function returns; by then their
    // text has been copied into Options.
    g_autofree gchar* outcome = nullptr;
    g_autofree gchar* outcomeFile = nullptr;
    // The all-null entry marks the end of the table for GLib.
    const GOptionEntry entries[] = {
        {"outcome", 0, 0, G_OPTION_ARG_STRING, &outcome, "Pay (success), fail or cancel without asking", "WORD"},
        {"outcome-file", 0, 0, G_OPTION_ARG_FILENAME, &outcomeFile,
         "Read the outcome from FILE, waiting while it is empty", "FILE"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    g_autoptr(GOptionContext) context = g_option_context_new("URL");
    g_option_context_add_main_entries(context, entries, nullptr);
    g_option_context_set_description(context, kEnvironment);
    g_autoptr(GError) failure = nullptr;
    // Parsing removes the options it recognises from argc and argv, leaving the program name and
    // the positional arguments.
    if (!g_option_context_parse(context, &argc, &argv, &failure)) {
        error = failure->message;
        return std::nullopt;
    }
    // Exactly one positional argument, the URL, must remain after argv[0], the program name.
    if (argc != 2) {
        // With more than one left, argv[2] is the first unexpected one.
        error = argc < 2 ? "the pay request URL is missing" : std::string("unexpected argument: ") + argv[2];
        return std::nullopt;
    }
    Options options;
    if (outcome) options.outcome = outcome;
    if (outcomeFile) options.outcomeFile = outcomeFile;
    options.url = argv[1];
    // The environment is consulted only when neither option was given, so one option on the
    // command line keeps both environment variables out.
    if (!options.outcome && !options.outcomeFile) {
        options.outcome = environment("FENDARO_SANDBOX_OUTCOME");
        options.outcomeFile = environment("FENDARO_SANDBOX_OUTCOME_FILE");
    }
    return options;
}

// A script decides later by writing the file; while it is empty the payment
// waits, as it would while the user makes up their mind. A file that is gone
// ends the wait with no outcome.
std::optional<std::string> waitForOutcomeWord(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + kOutcomeFileWait;
    while (std::chrono::steady_clock::now() < deadline) {
        // Reopened on every pass, so text written after an earlier empty read is seen.
        std::ifstream file(path);
        // A file that cannot be opened ends the wait at once.
        if (!file) return std::nullopt;
        std::string word;
        // Reads the first whitespace-separated word; an empty or all-blank file yields nothing and
        // the loop sleeps 100 ms before trying again.
        if (file >> word) return word;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Ten minutes without a word also gives no outcome.
    return std::nullopt;
}

std::optional<sandboxpay::Outcome> askUser(const sandboxpay::PayRequest& request) {
    // When GTK cannot start, for example with no display, there is no outcome.
    if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
    // A custom response id for the Fail button; GTK's predefined response ids are negative, so 1
    // cannot clash with them.
    constexpr int kFail = 1;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "Sandbox payment");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.summary.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL, "Fail", kFail, "Pay",
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Enter chooses Pay.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response == GTK_RESPONSE_ACCEPT) return sandboxpay::Outcome::Success;
    if (response == kFail) return sandboxpay::Outcome::Failure;
    // Cancel, closing the dialog or any other response counts as cancel.
    return sandboxpay::Outcome::Cancel;
}

std::optional<sandboxpay::Outcome> chooseOutcome(const Options& options, const sandboxpay::PayRequest& request) {
    // A refused request fails without asking or reading the outcome file.
    if (request.refusal) return sandboxpay::Outcome::Failure;
    std::optional<std::string> word = options.outcome;
    if (!word && options.outcomeFile) word = waitForOutcomeWord(*options.outcomeFile);
    // A word that names no outcome gives no outcome rather than a dialog.
    if (word) return sandboxpay::outcomeFromWord(*word);
    // An outcome file that gave no word also keeps the dialog from showing.
    if (options.outcomeFile) return std::nullopt;
    return askUser(request);
}

}  // namespace

int main(int argc, char** argv) {
    std::string usageError;
    const auto options = parseOptions(argc, argv, usageError);
    if (!options) {
        std::cerr << "fendaro-sandbox-pay: " << usageError << "\n" << kUsage;
        // Exit code 2 for usage, request and outcome errors, 1 when the return URL cannot be
        // opened, 0 once it has been opened.
        return 2;
    }
    const auto key = merchantKey();
    auto read = sandboxpay::readPayRequest(options->url, key);
    if (auto* error = std::get_if<sandboxpay::RequestError>(&read)) {
        std::cerr << "fendaro-sandbox-pay: " << error->message << "\n";
        return 2;
    }
    const auto& request = std::get<sandboxpay::PayRequest>(read);
    std::cerr << "fendaro-sandbox-pay: " << request.summary << std::endl;
    if (request.refusal) std::cerr << "fendaro-sandbox-pay: refused: " << *request.refusal << std::endl;
    // Only WeChat requests use the merchant key; without one the request goes through unchecked.
    if (request.service == sandboxpay::PayRequest::Service::WeChat && !key) {
        std::cerr << "fendaro-sandbox-pay: signature not checked: no merchant key was given" << std::endl;
    }
    const auto outcome = chooseOutcome(*options, request);
    if (!outcome) {
        std::cerr << "fendaro-sandbox-pay: no outcome (success, fail or cancel) was given\n";
        return 2;
    }
    GError* error = nullptr;
    const std::string url = sandboxpay::returnUrl(request, *outcome);
    // Hands the return URL to the desktop's default handler for its scheme, which takes the
    // outcome back to the application.
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        // The fallback text covers a failure reported without a GError.
        std::cerr << "fendaro-sandbox-pay: cannot return to " << request.returnScheme << ": "
                  << (error ? error->message : "unknown error") << "\n";
        g_clear_error(&error);
        return 1;
    }
    std::cerr << "fendaro-sandbox-pay: " << sandboxpay::wordOf(*outcome) << ", returned to " << request.returnScheme
              << std::endl;
    return 0;
}
