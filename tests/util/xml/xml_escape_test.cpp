/*
 * Checks that the five XML markup characters are escaped and restored, and that unescaping also
 * turns numeric references into UTF-8 and every kind of line end into a single newline.
 */
#include "util/xml/xml_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlEscape, MarkupCharactersRoundTrip) {
    const std::string plain = "(1<2) && (4>3); \"I'll do\";";
    const std::string escaped = "(1&lt;2) &amp;&amp; (4&gt;3); &quot;I&apos;ll do&quot;;";
    EXPECT_EQ(prj::xml_escape(plain), escaped);
    EXPECT_EQ(prj::xml_unescape(escaped), plain);
    EXPECT_EQ(prj::xml_escape("no markup here"), "no markup here");
    EXPECT_EQ(prj::xml_escape("\""), "&quot;");
    EXPECT_EQ(prj::xml_escape(""), "");
}

TEST(XmlUnescape, Cases) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Unknown or malformed references stay as they are, whereas a well-formed number above
    // 0x10FFFF, such as 1114112, disappears. Text is unescaped once only, so &amp;lt; ends as &lt;
    // and not as a bare bracket.
    const Case cases[] = {
        {"&#x3F;", "?"},
        {"HIRAGANA &#x27;&#x3042;&#x3044;&#x3046;&#39;", "HIRAGANA '\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86'"},
        {"a\r\nb\rc", "a\nb\nc"},
        {"&#X41;", "&#X41;"},
        {"&#x41;&#65;", "AA"},
        {"&#xe9;", "\xC3\xA9"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#xD800;", "\xED\xA0\x80"},
        {"&#6a5;", "&#6a5;"},
        {"&#xZ1;", "&#xZ1;"},
        {"&nbsp;", "&nbsp;"},
        {"&;", "&;"},
        {"x&amp y", "x&amp y"},
        {"a&#1114112;b", "ab"},
        {"a&#99999999999999999999;b", "ab"},
        {"&amp;lt;", "&lt;"},
        {"&AMP;", "&AMP;"},
        {"&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
    };
    for (const auto& c : cases) EXPECT_EQ(prj::xml_unescape(c.in), c.out) << c.in;
}

TEST(XmlUnescape, EmptyNumberGivesZeroByte) {
    // The length is given because a plain literal would end at the zero byte.
    EXPECT_EQ(prj::xml_unescape("a&#;b"), std::string("a\0b", 3));
    EXPECT_EQ(prj::xml_unescape("&#x;"), std::string("\0", 1));
}

}  // namespace
