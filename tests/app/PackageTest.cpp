// The application package that the build assembles, launched as it ships.
#include "app/RegisterPlugins.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Settings.h"
#include "platform/shell/Plugin.h"
#include "platform/shell/PluginRegistry.h"
#include "platform/shell/ShellConfiguration.h"
#include "tests/app/LaunchFixture.h"
#include "util/MainInfoPlist.h"

#include <filesystem>

namespace app_test {
namespace {

class ShippedPackageTest : public LaunchFixture {
protected:
    void SetUp() override {
        // overwrite_existing lets the shipped files replace what the fixture's constructor wrote
        // into the same package folder.
        std::filesystem::copy(FENDARO_PACKAGE_SOURCE, package.path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        // Plugins are registered in each test so that the registry can create the configured
        // classes.
        registerSystemPlugins();
    }
};

TEST_F(ShippedPackageTest, EveryConfiguredServiceHasARegisteredPluginClass) {
    auto configuration = ShellConfiguration::load(package.path() + "/config.json");
    const std::map<std::string, std::string> expected = {{"keyboard", "TarvoKeyboard"},
                                                         {"autoupgrade", "dravoAutoUpgrade"},
                                                         {"wechatpay", "QmWechatPay"},
                                                         {"alipay", "QmAlipay"},
                                                         {"share", "DravoShare"}};
    // Maps service to class name, so a service added to the shipped configuration must be added
    // here too.
    EXPECT_EQ(configuration.pluginClasses, expected);
    EXPECT_EQ(configuration.startupPlugins, std::vector<std::string>{"Keyboard"});
    for (const auto& [service, className] : configuration.pluginClasses) {
        // A null result means a configured service has no registered class.
        EXPECT_NE(PluginRegistry::shared().create(className), nullptr) << service;
    }
}

TEST_F(ShippedPackageTest, InformationListAndSettingsNameTheReturnSchemesAndServers) {
    EXPECT_EQ(MainInfoPlist::urlSchemeByURLName("Alipay"), "FendaroAlipay");
    auto wechat = MainInfoPlist::urlSchemeByURLName("Wechat");
    ASSERT_TRUE(wechat);
    EXPECT_TRUE(wechat->starts_with("wx"));
    EXPECT_TRUE(MainInfoPlist::appVersion());
    EXPECT_EQ(platform::settings::value("shopServerBaseUrl"), "http://127.0.0.1:8090/");
    EXPECT_EQ(platform::settings::value("updateServerUrl"), "http://127.0.0.1:8091");
}

TEST_F(ShippedPackageTest, LaunchSeedsTheCacheAndTheStartPageReachesThePlugins) {
    ASSERT_TRUE(launch());

    EXPECT_EQ(filesBelow(home.cacheWww()), filesBelow(package.wwwPath()));
    // The seeded cache carries the package's web-content version, which the plugin call below
    // reports.
    EXPECT_EQ(fendaro::test::readFile(home.cacheWww() + "/version"), "1.0.0");
    EXPECT_EQ(loadedStartPage(), cachedIndexAddress());
    // The callback id "AutoUpgrade1" comes back as the first argument of the native callback.
    engine->callPlugin("AutoUpgrade1", "AutoUpgrade", "getVersionInfo");
    ASSERT_EQ(engine->evaluatedScripts().size(), 1u);
    // The 1 and the final false are fixed. The array holds a name, the cached www version 1.0.0
    // and the package's app version.
    EXPECT_EQ(engine->evaluatedScripts()[0],
              "fendaro.nativeCallback(\"AutoUpgrade1\",1,[\"Fendaro\",\"1.0.0\",\"" + *MainInfoPlist::appVersion() +
                  "\"],false)");
}

}  // namespace
}  // namespace app_test
