// Compiled with a plug-in's include folders: the shell is below every plug-in,
// so this compiles. It shows that the other probe fails for its header only.
#include "platform/shell/Plugin.h"
