#pragma once
// One-button alerts. show() hands the alert to the presenter of the host
// (a GTK dialog on the desktop) and tells the observers; nothing keeps an
// alert but those who hold it.
#include "platform/foundation/ObserverList.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView& /*alert*/, long /*buttonIndex*/) {}
};

class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::string buttonTitle);

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::string& buttonTitle() const { return buttonTitle_; }
    bool isVisible() const { return visible_; }

    void show();
    // The user taps button `index`: the alert closes, then its delegate hears of it.
    void tapButton(long index);

    using Presenter = std::function<void(const std::shared_ptr<AlertView>&)>;
    static void setPresenter(Presenter presenter);
    using ShowObservers = platform::ObserverList<const std::shared_ptr<AlertView>&>;
    static ShowObservers& showObservers();

private:
    std::string title_, message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::string buttonTitle_;
    bool visible_ = false;
};

}  // namespace ui
