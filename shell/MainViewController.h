#pragma once
// The application's one screen: the shell's view controller with the system's
// own command queue and delegate, a white background, and two hidden gestures
// on the web view (a four-finger double tap reloads the page, a three-finger
// triple tap opens an address bar).
#include "platform/foundation/Bundle.h"
#include "platform/shell/ShellViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>

class MainViewController : public ShellViewController,
                           public ui::GestureRecognizerDelegate,
                           public ui::TextFieldDelegate {
public:
    // A controller whose command queue is a MainCommandQueue and whose command
    // delegate is a MainCommandDelegate bound to that queue.
    static std::shared_ptr<MainViewController> init();
    static std::shared_ptr<MainViewController> initWithNibName(const std::optional<std::string>& nibName,
                                                               const platform::Bundle* bundle);

    void didReceiveMemoryWarning() override;
    void viewWillAppear(bool animated) override;
    void viewDidLoad() override;
    void handleTap(ui::GestureRecognizer& recognizer);
    void handleDispath(ui::GestureRecognizer& recognizer);
    bool textFieldShouldReturn(ui::TextField& textField) override;
    void hideViewPath(ui::GestureRecognizer& recognizer);
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(long orientation) override;
    std::shared_ptr<WebView> newWebViewWithFrame(ui::Rect frame) override;
    void addGestureWebView(const std::shared_ptr<ui::View>& view, unsigned long Touches, long taps,
                           void (MainViewController::*action)(ui::GestureRecognizer&));
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer& recognizer,
                                                                           ui::GestureRecognizer& other) override;

protected:
    MainViewController() = default;

private:
    void installCommandQueueAndDelegate();

    // Released in reverse order: textView, then viewPath.
    std::shared_ptr<ui::View> viewPath;
    std::shared_ptr<ui::TextField> textView;
};
