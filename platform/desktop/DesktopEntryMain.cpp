// fendaro-desktop-entry: writes a desktop entry at build time.
//   fendaro-desktop-entry application --bundle DIR --program PATH --output FILE
//   fendaro-desktop-entry sandbox-pay --program PATH --output FILE
// The application's entry declares the first schemes of the package's return
// URL types; the sandbox payment program's declares the sandbox pay schemes.
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/SandboxPayProtocol.h"

#include <fstream>
#include <iostream>
#include <map>
#include <optional>

namespace {

constexpr const char* kUsage =
    "usage: fendaro-desktop-entry application --bundle DIR --program PATH --output FILE\n"
    "       fendaro-desktop-entry sandbox-pay --program PATH --output FILE\n";

std::optional<std::map<std::string, std::string>> options(int argc, char** argv) {
    std::map<std::string, std::string> values;
    for (int i = 2; i + 1 < argc; i += 2) values[argv[i]] = argv[i + 1];
    if (argc % 2 != 0 || !values.count("--program") || !values.count("--output")) return std::nullopt;
    return values;
}

std::optional<desktop::DesktopEntry> entryFor(const std::string& kind, std::map<std::string, std::string>& values) {
    if (kind == "application" && values.count("--bundle")) {
        platform::Bundle bundle(values["--bundle"]);
        auto name = bundle.stringForInfoDictionaryKey("CFBundleDisplayName");
        if (!name) name = bundle.stringForInfoDictionaryKey("CFBundleName");
        return desktop::DesktopEntry{name.value_or("Fendaro"), values["--program"],
                                     desktop::firstUrlSchemes(bundle, desktop::kReturnUrlTypes), false};
    }
    if (kind == "sandbox-pay") {
        return desktop::DesktopEntry{"Fendaro sandbox payments", values["--program"],
                                     {sandboxpay::kWeChatScheme, sandboxpay::kAlipayScheme}, true};
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    auto values = argc > 1 ? options(argc, argv) : std::nullopt;
    auto entry = values ? entryFor(argv[1], *values) : std::nullopt;
    if (!entry) {
        std::cerr << kUsage;
        return 2;
    }
    std::ofstream output((*values)["--output"], std::ios::binary | std::ios::trunc);
    output << desktop::desktopEntryText(*entry);
    output.close();
    if (!output) {
        std::cerr << "fendaro-desktop-entry: cannot write " << (*values)["--output"] << "\n";
        return 1;
    }
    return 0;
}
