// fendaro-desktop-entry: writes a desktop entry at build time.
//   fendaro-desktop-entry application --bundle DIR --program PATH --output FILE
//   fendaro-desktop-entry sandbox-pay --program PATH --output FILE
// The application's entry declares the first schemes of the package's return
// URL types; the sandbox payment program's declares the sandbox pay schemes.
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/SandboxPayProtocol.h"

#include <glib.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

// Printed after any error text whenever no entry can be made; the process then exits with 2.
constexpr const char* kUsage =
    "usage: fendaro-desktop-entry application --bundle DIR --program PATH --output FILE\n"
    "       fendaro-desktop-entry sandbox-pay --program PATH --output FILE\n";

struct Options {
    std::string kind;
    std::string bundle;
    std::string program;
    std::string output;
};

// The options, or an error text for the command line.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    // g_autofree frees these strings on every return; the Options built at the end copy them into
    // std::string first.
    g_autofree gchar* bundle = nullptr;
    g_autofree gchar* program = nullptr;
    g_autofree gchar* output = nullptr;
    const GOptionEntry entries[] = {
        {"bundle", 0, 0, G_OPTION_ARG_FILENAME, &bundle, "The application package (application only)", "DIR"},
        {"program", 0, 0, G_OPTION_ARG_FILENAME, &program, "The program the entry starts", "PATH"},
        {"output", 0, 0, G_OPTION_ARG_FILENAME, &output, "The desktop entry file to write", "FILE"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    g_autoptr(GOptionContext) context = g_option_context_new("application|sandbox-pay");
    g_option_context_add_main_entries(context, entries, nullptr);
    g_autoptr(GError) failure = nullptr;
    // Parsing removes recognised options from argv and lowers argc, so what remains is the program
    // name and the entry kind.
    if (!g_option_context_parse(context, &argc, &argv, &failure)) {
        error = failure->message;
        return std::nullopt;
    }
    // Exactly one positional argument must remain, argv[1] being the kind; with more left, argv[2]
    // is named as the first extra one.
    if (argc != 2) {
        error = argc < 2 ? "which entry to write is missing" : std::string("unexpected argument: ") + argv[2];
        return std::nullopt;
    }
    if (!program || !output) {
        error = "--program and --output are needed";
        return std::nullopt;
    }
    // The kind is not checked here; entryFor rejects an unknown one.
    return Options{argv[1], bundle ? bundle : "", program, output};
}

std::optional<desktop::DesktopEntry> entryFor(const Options& options) {
    // An application entry without --bundle yields no entry, which main reports with only the
    // usage text, since error stays empty.
    if (options.kind == "application" && !options.bundle.empty()) {
        platform::Bundle bundle(options.bundle);
        // The display name is preferred to the bundle name, with a fixed name when neither is
        // found.
        auto name = bundle.stringForInfoDictionaryKey("CFBundleDisplayName");
        if (!name) name = bundle.stringForInfoDictionaryKey("CFBundleName");
        return desktop::DesktopEntry{name.value_or("Fendaro"), options.program,
                                     desktop::firstUrlSchemes(bundle, desktop::kReturnUrlTypes), false};
    }
    if (options.kind == "sandbox-pay") {
        // The sandbox entry is hidden from menus and claims both sandbox pay schemes.
        return desktop::DesktopEntry{"Fendaro sandbox payments", options.program,
                                     {sandboxpay::kWeChatScheme, sandboxpay::kAlipayScheme}, true};
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    auto entry = options ? entryFor(*options) : std::nullopt;
    if (!entry) {
        if (!error.empty()) std::cerr << "fendaro-desktop-entry: " << error << "\n";
        std::cerr << kUsage;
        return 2;
    }
    // The file is truncated and written in binary, so lines end with a bare newline; closing
    // before the check makes a failed flush count as a write error.
    std::ofstream output(options->output, std::ios::binary | std::ios::trunc);
    output << desktop::desktopEntryText(*entry);
    output.close();
    if (!output) {
        std::cerr << "fendaro-desktop-entry: cannot write " << options->output << "\n";
        return 1;
    }
    return 0;
}
