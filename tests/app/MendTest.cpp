#include "platform/foundation/LogCapture.h"
#include "platform/foundation/MainQueue.h"
#include "platform/shell/ApplicationMain.h"
#include "tests/app/LaunchFixture.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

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

// What a killed seed copy or a killed update install left beside the cache,
// and the download bodies and archives of a killed transfer or install, are
// removed at the next launch; the installed content and other files stay.
TEST_F(LaunchFixture, LeftoversBesideTheCacheAreRemovedAtLaunch) {
    package.writeStandardInfoPlist("12", kWeChatScheme);
    ASSERT_TRUE(launch());
    installUpdate();
    const auto installed = filesBelow(home.cacheWww());
    for (const char* leftover : {".staging", ".seeding"}) {
        fendaro::test::writeFile(home.cacheWww() + leftover + "/index.html", "half");
        fendaro::test::writeFile(home.cacheWww() + leftover + "/js/app.js", "half");
    }
    const std::string tmp = platform::folders::tmp();
    for (const char* transfer : {"download-a1b2c3", "update-d4e5f6", "other.txt"})
        fendaro::test::writeFile(platform::joinPath(tmp, transfer), "half");

    ASSERT_TRUE(launch());

    EXPECT_FALSE(std::filesystem::exists(home.cacheWww() + ".staging"));
    EXPECT_FALSE(std::filesystem::exists(home.cacheWww() + ".seeding"));
    EXPECT_EQ(filesBelow(home.cacheWww()), installed);
    EXPECT_EQ(filesBelow(tmp), (std::map<std::string, std::string>{{"other.txt", "half"}}));
}

// A damaged defaults file loses the stored build, so the launch resets the
// cache as for a first launch; but the file is kept beside and the log says so.
TEST_F(LaunchFixture, DamagedDefaultsAreSetAsideAndLoggedBeforeTheLaunchGoesOn) {
    package.writeStandardInfoPlist("12", kWeChatScheme);
    const std::string defaultsPath = platform::joinPath(platform::folders::library(), "UserDefaults.json");
    fendaro::test::writeFile(defaultsPath, "{\"hasStartedBefore\": \"12\", \"other\": \"kept\"");
    installUpdate();
    platform::LogCapture log;

    ASSERT_TRUE(launch());

    EXPECT_EQ(fendaro::test::readFile(defaultsPath + ".damaged"),
              "{\"hasStartedBefore\": \"12\", \"other\": \"kept\"");
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("UserDefaults.json.damaged"));
    EXPECT_EQ(storedBuild(), "12");
    EXPECT_EQ(filesBelow(home.cacheWww()), filesBelow(package.wwwPath()));
}

// Without a build number every launch resets the cache; each says why.
TEST_F(LaunchFixture, EveryLaunchWithoutABuildNumberLogsThatTheCacheIsReset) {
    for (bool withInfoPlist : {true, false}) {
        SCOPED_TRACE(withInfoPlist ? "no CFBundleVersion" : "no Info.plist");
        if (withInfoPlist) package.writeStandardInfoPlist(std::nullopt, kWeChatScheme);
        else std::filesystem::remove(package.path() + "/Info.plist");
        for (int launchNumber = 0; launchNumber < 2; ++launchNumber) {
            installUpdate();
            platform::LogCapture log;
            ASSERT_TRUE(launch());
            EXPECT_EQ(filesBelow(home.cacheWww()), filesBelow(package.wwwPath()));
            EXPECT_EQ(log.lines().size(), 1u);
            EXPECT_TRUE(log.contains("no build number"));
        }
    }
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

// A child process launches on a package of a few thousand files and is killed
// at random moments of the seed copy; the next launch must end with the whole
// packaged folder in the cache, never with the part the child had copied.
TEST_F(LaunchFixture, AKilledSeedCopyLeavesAWholeCacheAfterTheNextLaunch) {
    package.writeStandardInfoPlist("12", kWeChatScheme);
    for (int i = 0; i < 3000; ++i)
        package.writeWww("f" + std::to_string(i % 30) + "/file" + std::to_string(i) + ".js", std::string(200, 'x'));
    const auto packaged = filesBelow(package.wwwPath());
    auto launchInChild = [this] {
        pid_t child = ::fork();
        if (child == 0) std::_Exit(launch() ? 0 : 1);
        return child;
    };
    auto started = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(::waitpid(launchInChild(), &status, 0) > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0, true);
    ASSERT_EQ(filesBelow(home.cacheWww()), packaged) << "a whole launch seeds";
    auto duration = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    std::mt19937 random(11);
    std::uniform_int_distribution<long> moment(0, duration.count());
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::filesystem::remove_all(home.cacheWww());
        pid_t child = launchInChild();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);

        ASSERT_TRUE(launch());

        EXPECT_EQ(filesBelow(home.cacheWww()) == packaged, true);
        EXPECT_FALSE(std::filesystem::exists(home.cacheWww() + ".seeding")) << "the leftover copy is removed";
    }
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
