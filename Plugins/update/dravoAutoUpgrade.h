#pragma once
// The update plug-in: asks the update server for a newer web application and
// installs it silently (checkUpdates), installs the archive a page names and
// asks for a restart (downloadUpdates), and answers the application's display
// name, version and build number (getVersionInfo).
#include "platform/shell/Plugin.h"
#include "platform/ui/AlertView.h"

#include <nlohmann/json.hpp>

#include <string>

class dravoAutoUpgrade : public Plugin, public ui::AlertViewDelegate {
public:
    dravoAutoUpgrade();

    void onPluginStart() override;
    // Argument 0: the archive's address. Answers OK after the archive is
    // installed, the paths its deleteFiles lists deleted in the same step;
    // Error when it could not be.
    void downloadUpdates(const PluginCommand& command);
    // The restart alert's button ends the process.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;
    // Never answers the page.
    void checkUpdates(const PluginCommand& command);
    void getVersionInfo(const PluginCommand& command);
    std::string toJsonString(const nlohmann::json& value);

private:
    std::shared_ptr<dravoAutoUpgrade> self();
    void showRestartAlert();
};
