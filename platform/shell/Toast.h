#pragma once
// The toast facility: a text for 3 seconds near the bottom of a view. Nothing is
// shown without a view. The host's presenter shows a toast; observers hear of
// every toast shown, and nothing keeps it afterwards.
#include "platform/foundation/ObserverList.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace toast {

inline constexpr double kDurationSeconds = 3.0;

void showToast(const std::shared_ptr<ui::View>& view, const std::string& text);

using Presenter = std::function<void(const std::shared_ptr<ui::View>&, const std::string&)>;
void setPresenter(Presenter presenter);

using ShowObservers = platform::ObserverList<const std::shared_ptr<ui::View>&, const std::string&>;
ShowObservers& showObservers();

}  // namespace toast
