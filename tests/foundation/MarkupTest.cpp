// Text put into markup: what reaches a page as text stays text.
#include "platform/foundation/Markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Markup, SpecialCharactersBecomeEntitiesAndOtherBytesBecomeUtf8) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"plain ünïcode", "plain ünïcode"},
        {"<script>alert('x')</script> & \"y\"", "&lt;script&gt;alert(&apos;x&apos;)&lt;/script&gt; &amp; &quot;y&quot;"},
        // Bytes that are no UTF-8, among them a character cut short at the
        // very end, and a NUL.
        {"\xFF<\xC3", "\xEF\xBF\xBD&lt;\xEF\xBF\xBD"},
        {"a\xE4\xB8", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a\0<b"s, "a\xEF\xBF\xBD&lt;b"},
    };
    for (const auto& testCase : cases) EXPECT_EQ(platform::escapeMarkup(testCase.text), testCase.escaped);
}

}  // namespace
