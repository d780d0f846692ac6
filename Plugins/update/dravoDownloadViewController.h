#pragma once
// A progress popup for web-content updates: a white 220 x 100 panel with curved
// corners holding the title "正在更新", a progress bar and a percent label,
// centred on the screen over a dim view (black, alpha 0.3) laid over the current
// controller's view.
// Whoever shows it keeps it alive until hide() and feeds the bar and the label.
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ViewController.h"

#include <memory>

class dravoDownloadViewController : public ui::ViewController {
public:
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    void show();
    // The controller whose view is on screen: in the key window, or in the first
    // window of normal level when the key window is above it.
    std::shared_ptr<ui::ViewController> getCurrentVC();
    void hide();

    std::shared_ptr<ui::Label> pgLabel() const { return _pgLabel; }
    void setPgLabel(std::shared_ptr<ui::Label> label) { _pgLabel = std::move(label); }
    std::shared_ptr<ui::ProgressView> myPregress() const { return _myPregress; }
    void setMyPregress(std::shared_ptr<ui::ProgressView> progress) { _myPregress = std::move(progress); }

private:
    std::shared_ptr<ui::Label> labTitle;
    std::shared_ptr<ui::View> viewbg;
    std::shared_ptr<ui::Label> _pgLabel;
    std::shared_ptr<ui::ProgressView> _myPregress;
};
