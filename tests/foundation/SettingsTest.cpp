/*
 * Checks that settings::value reads text values from settings.json in the bundle's main path.
 * settings::secret reads from FENDARO_ environment variables first, then from a secrets file under
 * FENDARO_HOME/config, and refuses a file that group or others can reach without ever logging its
 * value. takeSecretsFromEnvironment moves secrets out of the environment so child processes no
 * longer inherit them.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

namespace settings = platform::settings;
using fendaro::test::ScopedEnv;
using fendaro::test::TempDir;

class Settings : public testing::Test {
protected:
    // Each test gets an empty package folder as the bundle's main path, so settings.json exists
    // only when a test writes it.
    void SetUp() override { platform::Bundle::setMainPath(package.path()); }

    void writeSecrets(const std::string& json, mode_t mode) {
        // The mode is set after writing, so each case tests exactly the mode it names.
        fendaro::test::writeFile(settings::secretsFilePath(), json);
        ::chmod(settings::secretsFilePath().c_str(), mode);
    }

    TempDir package{"fendaro-package"};
    TempDir home{"fendaro-home"};
    ScopedEnv fendaroHome{"FENDARO_HOME", home.path().c_str()};
    // The merchant-key variable is given nullptr, so a value from the surrounding environment
    // cannot win over the secrets file in these tests.
    ScopedEnv noKey{"FENDARO_WECHATPAYMERCHANTKEY", nullptr};
};

TEST_F(Settings, ValuesComeFromSettingsJsonInThePackage) {
    fendaro::test::writeFile(package / "settings.json",
                             R"({"shopServerBaseUrl":"http://127.0.0.1:9/","updateServerUrl":"","port":80})");
    // An empty string is still a value. A number is not, because only strings count as settings.
    EXPECT_EQ(settings::value("shopServerBaseUrl"), "http://127.0.0.1:9/");
    EXPECT_EQ(settings::value("updateServerUrl"), "");
    EXPECT_EQ(settings::value("port"), std::nullopt) << "only texts are settings";
    EXPECT_EQ(settings::value("missing"), std::nullopt);
}

TEST_F(Settings, MissingOrBrokenSettingsFileGivesNoValue) {
    EXPECT_EQ(settings::value("shopServerBaseUrl"), std::nullopt);
    fendaro::test::writeFile(package / "settings.json", "{broken");
    // A file that does not parse gives no value, the same as a missing file.
    EXPECT_EQ(settings::value("shopServerBaseUrl"), std::nullopt);
}

TEST_F(Settings, SecretsFileLivesInTheConfigFolderBelowFendaroHome) {
    EXPECT_EQ(settings::secretsFilePath(), home / "config/secrets.json");
}

TEST_F(Settings, EnvironmentNamesTheSecretInUpperCaseAndWinsOverTheFile) {
    writeSecrets(R"({"wechatPayMerchantKey":"from-file"})", 0600);
    EXPECT_EQ(settings::secret("wechatPayMerchantKey"), "from-file");
    // The variable's name is FENDARO_ followed by the key in upper case, and once it is set, it
    // takes precedence over the file's value.
    ScopedEnv key("FENDARO_WECHATPAYMERCHANTKEY", "from-env");
    EXPECT_EQ(settings::secret("wechatPayMerchantKey"), "from-env");
}

TEST_F(Settings, SecretsFileOthersCanReachIsRefusedAndTheLogNeverShowsTheValue) {
    struct Case {
        mode_t mode;
        bool accepted;
    } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0660, false}, {0606, false}};
    for (const auto& c : cases) {
        writeSecrets(R"({"updateCheckKey":"s3cr3t-value"})", c.mode);
        platform::LogCapture capture;
        auto secret = settings::secret("updateCheckKey");
        EXPECT_EQ(secret.has_value(), c.accepted) << std::oct << c.mode;
        // A refusal logs a hint containing "chmod 600", and in every case the logged text leaves
        // out the secret's value.
        EXPECT_EQ(capture.contains("chmod 600"), !c.accepted) << std::oct << c.mode;
        EXPECT_FALSE(capture.contains("s3cr3t")) << std::oct << c.mode;
    }
}

TEST_F(Settings, MissingSecretIsAbsentWithoutALog) {
    platform::LogCapture capture;
    // With no secrets file at all, the lookup is quiet rather than a logged error.
    EXPECT_EQ(settings::secret("shareAppKey"), std::nullopt);
    EXPECT_TRUE(capture.lines().empty());
}

std::string environmentOfAChild() {
    std::string output;
    // Runs env in a shell child to list what a new process inherits. The unique_ptr closes the
    // pipe with pclose.
    std::unique_ptr<FILE, decltype(&::pclose)> child(::popen("env", "r"), &::pclose);
    char buffer[4096];
    while (child && std::fgets(buffer, sizeof buffer, child.get())) output += buffer;
    return output;
}

// The taking lasts for the process, so it runs in a child process of its own.
TEST(SettingsDeathTest, TakenSecretsStayReadableButNoLaterProcessInheritsThem) {
    // The child sets two secrets, one empty secret and one other variable, then takes them. The
    // secrets must still be readable through secret() but gone from getenv and from the child's
    // environment. The empty one counts as absent. The other variable must still be passed on. The
    // two results go to stderr so the expected text shows which check failed.
    EXPECT_EXIT(
        {
            ::setenv("FENDARO_SHAREAPPKEY", "share-s3cret", 1);
            ::setenv("FENDARO_UPDATECHECKKEY", "update-s3cret", 1);
            ::setenv("FENDARO_WECHATAPPSECRET", "", 1);
            ::setenv("FENDARO_SANDBOX_OUTCOME", "success", 1);
            settings::takeSecretsFromEnvironment();
            const std::string inherited = environmentOfAChild();
            const bool taken = settings::secret("shareAppKey") == "share-s3cret" &&
                               settings::secret("updateCheckKey") == "update-s3cret" &&
                               !settings::secret("wechatAppSecret") && !std::getenv("FENDARO_SHAREAPPKEY") &&
                               !std::getenv("FENDARO_WECHATAPPSECRET");
            const bool notInherited = inherited.find("s3cret") == std::string::npos &&
                                      inherited.find("FENDARO_WECHATAPPSECRET") == std::string::npos &&
                                      inherited.find("FENDARO_SANDBOX_OUTCOME=success") != std::string::npos;
            std::fprintf(stderr, "taken %d, not inherited %d\n", taken, notInherited);
            std::exit(taken && notInherited ? 0 : 1);
        },
        testing::ExitedWithCode(0), "taken 1, not inherited 1");
}

}  // namespace
