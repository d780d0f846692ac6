/*
 * Parses the desktop host's command line with GLib's option parser into a package folder and a
 * list of URLs, an error, or a request for help. parseHostOptions and hostOptionsHelp both build
 * their option context through newOptionContext, so parsing and the printed help share one option
 * table. Every argument left after option parsing must pass isAbsoluteUrl. The package folder is
 * then checked to be a directory and made absolute and normalised. currentExecutablePath supplies
 * the executable path beside which the default package folder is looked for.
 */
#include "platform/desktop/HostOptions.h"

#include "platform/foundation/Url.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace desktop {
namespace {

constexpr const char* kSummary =
    "Starts the application, or hands the URLs to the instance already running in this session.";

// Builds the error result: no options and helpAsked false, so callers read only the message.
HostOptionsOrError failure(std::string error) { return {std::nullopt, std::move(error), false}; }

// RFC 3986: a scheme, ":" and something after it.
bool isAbsoluteUrl(const std::string& text) {
    const auto url = platform::Url::fromString(text);
    // The length check needs at least one character after the colon. For "a:" the scheme takes 1
    // character plus the colon, and 2 is not above 2, so it fails; "a:b" passes.
    return url && !url->scheme().empty() && text.size() > url->scheme().size() + 1;
}

// --help is an option of our own, so that parsing never ends the process: the
// caller prints the help and decides the exit status.
GOptionContext* newOptionContext(gchar*** bundles, gboolean* help) {
    const GOptionEntry entries[] = {
        {"bundle", 0, 0, G_OPTION_ARG_FILENAME_ARRAY, bundles,
         "The application package (default: the folder \"package\" beside the program)", "DIR"},
        {"help", 'h', 0, G_OPTION_ARG_NONE, help, "Show this help", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    GOptionContext* context = g_option_context_new("[URL…]");
    g_option_context_set_summary(context, kSummary);
    g_option_context_set_help_enabled(context, FALSE);
    g_option_context_add_main_entries(context, entries, nullptr);
    return context;
}

}  // namespace

HostOptionsOrError parseHostOptions(const std::vector<std::string>& arguments, const std::string& executablePath) {
    g_auto(GStrv) bundles = nullptr;
    gboolean help = FALSE;
    g_autoptr(GOptionContext) context = newOptionContext(&bundles, &help);
    // g_new0 leaves the slot after the last argument zeroed, which gives the NULL terminator a
    // GStrv needs. Slot 0 holds a program name because the parser skips the first element.
    g_auto(GStrv) line = g_new0(gchar*, arguments.size() + 2);
    line[0] = g_strdup("fendaro");
    for (std::size_t i = 0; i < arguments.size(); ++i) line[i + 1] = g_strdup(arguments[i].c_str());
    g_autoptr(GError) error = nullptr;
    // On success the parser removes the options it consumed from line, leaving the program name
    // and the remaining arguments.
    if (!g_option_context_parse_strv(context, &line, &error)) return failure(error->message);
    if (help) return {std::nullopt, {}, true};

    std::vector<std::string> urls;
    // Starting at line + 1 skips the program name put in slot 0.
    for (gchar** argument = line + 1; *argument; ++argument) {
        if (!isAbsoluteUrl(*argument)) return failure(std::string("unexpected argument: ") + *argument);
        urls.emplace_back(*argument);
    }
    // A filename-array option collects one element for each --bundle given, so passing the flag
    // twice gives a count of 2.
    const guint bundleCount = bundles ? g_strv_length(bundles) : 0;
    if (bundleCount > 1) return failure("--bundle given more than once");
    if (bundleCount == 1 && !*bundles[0]) return failure("--bundle needs a folder");
    const std::string bundle = bundleCount == 1
                                   ? std::string(bundles[0])
                                   : (std::filesystem::path(executablePath).parent_path() / "package").string();
    std::error_code fileError;
    if (!std::filesystem::is_directory(bundle, fileError)) return failure("no application package at " + bundle);
    // lexically_normal keeps a trailing separator, so "/a/b/" has an empty filename; taking
    // parent_path turns it into "/a/b".
    std::filesystem::path folder = std::filesystem::absolute(bundle, fileError).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    return {HostOptions{folder.string(), std::move(urls)}, {}, false};
}

std::string hostOptionsHelp() {
    g_auto(GStrv) bundles = nullptr;
    gboolean help = FALSE;
    g_autoptr(GOptionContext) context = newOptionContext(&bundles, &help);
    // Only formats the help and parses nothing, so the two out-variables stay untouched.
    g_autofree gchar* text = g_option_context_get_help(context, TRUE, nullptr);
    return text;
}

std::string currentExecutablePath(const char* argv0) {
    std::error_code error;
    // On Linux /proc/self/exe links to the running binary. If it cannot be read, argv0 is resolved
    // against the current directory instead.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self.string();
    return std::filesystem::absolute(argv0 ? argv0 : "", error).string();
}

}  // namespace desktop
