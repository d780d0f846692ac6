#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>

#include <cstdlib>

// Every test process gets a fresh FENDARO_HOME, so that folders, user defaults,
// cookies and secrets never touch the user's own and no run sees another's files.
int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    fendaro::test::TempDir home("fendaro-home");
    ::setenv("FENDARO_HOME", home.path().c_str(), 1);
    int status = RUN_ALL_TESTS();
    ::unsetenv("FENDARO_HOME");
    return status;
}
