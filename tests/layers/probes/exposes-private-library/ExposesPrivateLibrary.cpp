#include "tests/layers/probes/exposes-private-library/ExposesPrivateLibrary.h"
