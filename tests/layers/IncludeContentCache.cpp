// Compiled with the update plug-in's or the application's include folders: the
// web-content cache is below both, so this compiles.
#include "platform/content/WebContentCache.h"
