/*
 * Gives the first count bytes of the viewed text, or all of it when shorter.
 */
#include "platform/shell/ScriptMessageText.h"

std::string ScriptMessageText::head(std::size_t count) const { return std::string(text_.substr(0, count)); }
