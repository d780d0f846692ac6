// Compiled with the web-content cache's include folders: the plug-ins are
// above it, so this must not compile.
#include "Plugins/update/dravoSessionDownLoad.h"
