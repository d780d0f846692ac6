#include "platform/foundation/MainQueue.h"
#include "platform/shell/ApplicationMain.h"
#include "tests/app/LaunchFixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace app_test {
namespace {

// The process ends right after an update was installed on the first run of a
// new build; the next start must not take the update for a stale build's.
TEST_F(LaunchFixture, BuildNumberSurvivesAnAbruptEndRightAfterTheLaunch) {
    package.writeStandardInfoPlist("13", kWeChatScheme);
    platform::UserDefaults::standard().setString("hasStartedBefore", "12");

    EXPECT_EXIT(
        {
            launch();
            installUpdate();
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");

    EXPECT_EQ(storedBuild(), "13");
    auto afterUpdate = filesBelow(home.cacheWww());
    ASSERT_EQ(afterUpdate.count("installed.js"), 1u);
    ASSERT_TRUE(launch());
    EXPECT_EQ(filesBelow(home.cacheWww()), afterUpdate);
}

// A socket in the packaged folder cannot be copied, so the copy stops part-way.
class SeedCopyFailureTest : public LaunchFixture {
protected:
    void SetUp() override {
        package.writeStandardInfoPlist("12", kWeChatScheme);
        socketPath = package.wwwPath() + "/zz-unix.sock";
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    void TearDown() override {
        if (fd >= 0) ::close(fd);
    }

    std::string socketPath;
    int fd = -1;
};

TEST_F(SeedCopyFailureTest, FailedSeedCopyLeavesNoCacheFolderAndTheNextLaunchCopiesAgain) {
    ASSERT_TRUE(launch());

    EXPECT_FALSE(std::filesystem::exists(home.cacheWww()));
    EXPECT_EQ(loadedStartPage(), platform::Url::fileUrl(package.wwwPath() + "/index.html").absoluteString());

    std::filesystem::remove(socketPath);
    ASSERT_TRUE(launch());
    EXPECT_EQ(filesBelow(home.cacheWww()), filesBelow(package.wwwPath()));
    EXPECT_EQ(loadedStartPage(), cachedIndexAddress());
}

TEST_F(LaunchFixture, HeadlessApplicationLoopLaunchesAndRunsUntilQuit) {
    package.writeStandardInfoPlist("12", kWeChatScheme);
    auto app = std::make_shared<AppDelegate>();
    platform::mainqueue::post([] { platform::mainqueue::quit(); });

    EXPECT_EQ(runApplication(0, nullptr, app), 0);

    ASSERT_NE(app->window(), nullptr);
    EXPECT_TRUE(app->window()->isKeyWindow());
    EXPECT_EQ(filesBelow(home.cacheWww()), filesBelow(package.wwwPath()));
}

}  // namespace
}  // namespace app_test
