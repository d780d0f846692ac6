// A relative include that reaches the desktop host from outside it: it would
// compile, because a quoted include looks beside the includer first, so the
// include guard must refuse it.
#include "../../../platform/desktop/HostOptions.h"
