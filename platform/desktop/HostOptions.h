#pragma once
// The command line of the desktop host: fendaro [--bundle DIR]
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct HostOptions {
    std::string bundle;  // the application package folder
};

struct HostOptionsOrError {
    std::optional<HostOptions> options;
    std::string error;  // set when options is absent
    bool helpAsked = false;
};

inline constexpr const char* kHostUsage = "usage: fendaro [--bundle DIR]";

// `arguments` leaves out the program name. Without --bundle the package is the
// folder "package" beside the executable.
HostOptionsOrError parseHostOptions(const std::vector<std::string>& arguments, const std::string& executablePath);

// This process's executable, from /proc/self/exe, else `argv0`.
std::string currentExecutablePath(const char* argv0);

}  // namespace desktop
