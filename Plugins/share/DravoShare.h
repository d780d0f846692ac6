#pragma once
// The share plug-in: action "share" with one object of texts ("title",
// "content", "url", "imagePath") opens the share sheet over the main screen.
// It never answers the page; bad arguments show an alert instead. The texts
// go to the sharing client as the page gave them, however long.
#include "platform/share/ShareClient.h"
#include "platform/shell/Plugin.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

class DravoShare : public Plugin, public ui::AlertViewDelegate {
public:
    DravoShare();

    void alert(const std::string& text);
    void share(const PluginCommand& command);
    void showShareActionSheet(const std::shared_ptr<ui::View>& view, const nlohmann::json& paras);

private:
    static void shareStateHandler(ShareState state, unsigned platformType, const nlohmann::json& userData,
                                  const nlohmann::json& contentEntity, const std::optional<std::string>& error,
                                  bool end);
};
