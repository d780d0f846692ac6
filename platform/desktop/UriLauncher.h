#pragma once
// Opening a URL with the application that handles its scheme, as the desktop
// does it: a handler is a desktop entry that declares x-scheme-handler/<scheme>.
#include <memory>
#include <string>

namespace desktop {

class UriLauncher {
public:
    virtual ~UriLauncher() = default;
    // GIO's desktop entries: the user's and the system's data folders.
    static std::shared_ptr<UriLauncher> system();

    virtual bool hasHandlerForScheme(const std::string& scheme) const = 0;
    // Starts the handler with the URL; false (and a log line) when none could start.
    virtual bool open(const std::string& uri) = 0;
};

}  // namespace desktop
