// Compiled with the web-content cache's include folders: the application is
// above it, so this must not compile.
#include "app/AppDelegate.h"
