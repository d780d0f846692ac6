#pragma once
// The keyboard plug-in: tells the page when the keyboard is about to show
// (with its height) or hide, closes the keyboard, and locks the web view's
// scrolling at the content's origin. No action answers the page.
#include "platform/foundation/NotificationCenter.h"
#include "platform/shell/Plugin.h"
#include "platform/ui/ScrollView.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class TarvoKeyboard : public Plugin, public ui::ScrollViewDelegate {
public:
    TarvoKeyboard();
    ~TarvoKeyboard() override;

    void onPluginStart() override;

    bool disableScroll() const { return _disableScroll; }
    void setDisableScroll(bool disableScroll);

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // Actions.
    void disableScroll(const PluginCommand& command);
    void close(const PluginCommand& command);
    void show(const PluginCommand& command);

    // The truth value of a lock flag; none for null, a list or an object.
    static std::optional<bool> truthValue(const nlohmann::json& flag);
    // 216 -> "216", 291.5 -> "291.5".
    static std::string heightText(double height);

private:
    void keyboardWillShowHandler(const platform::Notification& notification);
    void keyboardWillHideHandler(const platform::Notification& notification);

    platform::NotificationCenter::Token _keyboardShowObserver;
    platform::NotificationCenter::Token _keyboardHideObserver;
    bool _disableScroll = false;
};
