// Compiled with a plug-in's include folders: the desktop host is not below the
// plug-ins, so this must not compile.
#include "platform/desktop/DesktopWindow.h"
