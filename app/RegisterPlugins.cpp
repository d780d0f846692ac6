/*
 * Registers five plug-in classes with the shell's registry under their own class names. Each
 * factory makes a new shared instance on every call, so each time the shell asks for one of these
 * names it gets a fresh plug-in rather than a shared one.
 */
#include "app/RegisterPlugins.h"

#include "Plugins/alipay/QmAlipay.h"
#include "Plugins/keyboard/TarvoKeyboard.h"
#include "Plugins/share/DravoShare.h"
#include "Plugins/update/dravoAutoUpgrade.h"
#include "Plugins/wechatpay/QmWechatPay.h"
#include "platform/shell/PluginRegistry.h"

// One line per plug-in class: PluginRegistry::shared().registerClass(name, factory).
void registerSystemPlugins() {
    PluginRegistry::shared().registerClass("QmWechatPay", [] { return std::make_shared<QmWechatPay>(); });
    PluginRegistry::shared().registerClass("QmAlipay", [] { return std::make_shared<QmAlipay>(); });
    PluginRegistry::shared().registerClass("dravoAutoUpgrade", [] { return std::make_shared<dravoAutoUpgrade>(); });
    PluginRegistry::shared().registerClass("TarvoKeyboard", [] { return std::make_shared<TarvoKeyboard>(); });
    PluginRegistry::shared().registerClass("DravoShare", [] { return std::make_shared<DravoShare>(); });
}
