#pragma once
// The command line of the desktop host: fendaro [--bundle DIR] [URL...]
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct HostOptions {
    std::string bundle;             // the application package folder
    std::vector<std::string> urls;  // to open, in the running instance when there is one
};

struct HostOptionsOrError {
    std::optional<HostOptions> options;
    std::string error;  // set when options is absent
    bool helpAsked = false;
};

inline constexpr const char* kHostUsage = "usage: fendaro [--bundle DIR] [URL...]\n(--help explains them)";

// `arguments` leaves out the program name. Without --bundle the package is the
// folder "package" beside the executable. Any other argument must be an absolute
// URL (a scheme, then ":"), so that no option is ever taken for one.
HostOptionsOrError parseHostOptions(const std::vector<std::string>& arguments, const std::string& executablePath);

// What `fendaro --help` prints.
std::string hostOptionsHelp();

// This process's executable, from /proc/self/exe, else `argv0`.
std::string currentExecutablePath(const char* argv0);

}  // namespace desktop
