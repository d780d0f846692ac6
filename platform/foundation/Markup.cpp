#include "platform/foundation/Markup.h"

#include <glib.h>

namespace platform {

// g_markup_escape_text takes valid UTF-8 only; a text from outside may hold any bytes.
std::string escapeMarkup(std::string_view text) {
    g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    g_autofree gchar* escaped = g_markup_escape_text(valid, -1);
    return escaped;
}

}  // namespace platform
