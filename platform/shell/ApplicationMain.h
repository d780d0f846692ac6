#pragma once
// The application loop: the host calls the delegate's launch hook on the main
// thread, then runs the main loop until the application ends, and returns the
// process status. The desktop host (fendaro_desktop) implements it with GTK and
// WebKitGTK; fendaro_shell_headless implements it with the scripted engine for
// tests. A program links exactly one of them.
#include "platform/shell/ShellAppDelegate.h"

#include <memory>

int runApplication(int argc, char** argv, std::shared_ptr<ShellAppDelegate> delegate);
