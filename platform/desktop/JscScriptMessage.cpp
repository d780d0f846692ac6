/*
 * Wraps a JSCValue, holding its own reference for the wrapper's lifetime, and reads it only on
 * demand. leastSize and head ask the engine for the string's length property and substring method,
 * so neither converts the whole string. text converts the whole string once into UTF-8 bytes and
 * caches them in text_, which the destructor releases together with the value.
 */
#include "platform/desktop/JscScriptMessage.h"

#include <algorithm>

namespace desktop {
namespace {

// Copies, then frees, so a newly allocated engine string can be passed straight in; null yields an
// empty string.
std::string takeText(gchar* text) {
    std::string taken = text ? text : "";
    g_free(text);
    return taken;
}

}  // namespace

JscScriptMessage::JscScriptMessage(JSCValue* value)
    : value_(JSC_VALUE(g_object_ref(value))), isString_(jsc_value_is_string(value)) {}

JscScriptMessage::~JscScriptMessage() {
    if (text_) g_bytes_unref(text_);
    g_object_unref(value_);
}

// Every UTF-16 unit takes one byte or more in UTF-8.
std::size_t JscScriptMessage::leastSize() const {
    if (!isString_) return 0;
    JSCValue* length = jsc_value_object_get_property(value_, "length");
    double units = jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    g_object_unref(length);
    // A JavaScript length counts UTF-16 units. A non-number or negative value gives 0.
    return static_cast<std::size_t>(std::max(units, 0.0));
}

std::string JscScriptMessage::head(std::size_t count) const {
    if (!isString_) return {};
    JSCValue* head = jsc_value_object_invoke_method(value_, "substring", G_TYPE_DOUBLE, 0.0, G_TYPE_DOUBLE,
                                                    static_cast<double>(count), G_TYPE_NONE);
    std::string text = jsc_value_is_string(head) ? takeText(jsc_value_to_string(head)) : std::string();
    g_object_unref(head);
    return text;
}

std::string_view JscScriptMessage::text() {
    if (!isString_) return {};
    if (!text_) text_ = jsc_value_to_string_as_bytes(value_);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(text_, &size));
    // The view points into the cached text_, so it stays valid only as long as this message.
    return {data, size};
}

}  // namespace desktop
