#include "platform/ui/Label.h"

namespace ui {

bool Label::isTextVisible() const { return text_ && !text_->empty() && textColor_.alpha > 0 && !isHidden(); }

}  // namespace ui
