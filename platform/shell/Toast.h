#pragma once
// The toast facility: a text for 3 seconds near the bottom of a view. Nothing is
// shown without a view. Headless, toasts are kept for tests to read.
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toast {

inline constexpr double kDurationSeconds = 3.0;

void showToast(const std::shared_ptr<ui::View>& view, const std::string& text);

struct ShownToast {
    std::weak_ptr<ui::View> view;
    std::string text;
};
std::vector<ShownToast>& shownToasts();

using Presenter = std::function<void(const std::shared_ptr<ui::View>&, const std::string&)>;
void setPresenter(Presenter presenter);

}  // namespace toast
