/*
 * Feeds property text, query strings and direct puts into a key/value store and compares what
 * comes out as a list, as escaped text or as XML. list() prints unescaped entries sorted by key,
 * so a single string shows parsing, duplicate handling and order together. store() escapes
 * instead, which lets load() read its output again. Lookups fall back to a chain of defaults, and
 * ${key} references are resolved only on request.
 */
#include "util/properties/properties.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string listed(const std::string& text, bool expand = false) {
    std::istringstream in(text);
    prj::Properties p;
    p.load(in, expand);
    std::ostringstream out;
    p.list(out);
    return out.str();
}

prj::Properties loaded(const std::string& text) {
    std::istringstream in(text);
    prj::Properties p;
    p.load(in);
    return p;
}

TEST(Properties, LoadThenList) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Truth = Beauty\n", "Truth=Beauty\n"},
        {"       Truth:Beauty\n", "Truth=Beauty\n"},
        {"Truth                  :Beauty\n", "Truth=Beauty\n"},
        {" fruits           apple, banana, pear, \\\n"
         "                  cantaloupe, watermelon, \\\n"
         "                  kiwi, mango",
         "fruits=apple, banana, pear, cantaloupe, watermelon, kiwi, mango\n"},
        {"cheeses\n", "cheeses=\n"},
        {"cheeses=\n", "cheeses=\n"},
        {"a=1\r\nb = 2  \r\n", "a=1\nb=2  \n"},
        {"k==v\n", "k==v\n"},
        {"k:=v\n", "k==v\n"},  // one separator only
        {"\n\t \n# c\n! c\nx=1\n", "x=1\n"},
        {"# comment \\\nnext=1\n", "next=1\n"},
        {"key\\\n  value\n", "key=value\n"},
        {"a\\ b\\:c=d\\te\n", "a b:c=d\te\n"},
        {"v=b\\u00e9c\n",
         "v=b\xC3\xA9"
         "c\n"},
        {"v=\\q\\\xE9\n", "v=q\xC3\xA9\n"},
        {"v=ab\\u12g4cd\\\nnext=1\n", "next=1\nv=ab\n"},  // malformed \u ends the value
        {"v=x\\uD800y\n", "v=x\n"},
        {"k\\u12zz=v\n", "kz=v\n"},  // malformed \u dropped from a key
        {"dup=1\ndup=2\n", "dup=2\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(listed(c.in), c.out) << c.in;
}

TEST(Properties, ReferencesAndAccess) {
    const prj::Properties p =
        loaded("bk.name2=beta\nbk.msg2=alpha ${bk.name2}\nbk.msg3=alpha ${bk.name3} gamma\n");
    EXPECT_EQ(p.get("bk.msg2", ""), "alpha ${bk.name2}");
    EXPECT_EQ(prj::expand_references("alpha ${bk.name2}", p), "alpha beta");
    EXPECT_EQ(prj::expand_references(p.get("bk.msg2", ""), p), "alpha beta");
    // The unknown bk.name3 becomes an empty string, which leaves the blanks on both sides.
    EXPECT_EQ(prj::expand_references(p.get("bk.msg3", ""), p), "alpha  gamma");
    EXPECT_EQ(prj::expand_references("x ${open", p), "x ${open");
    EXPECT_EQ(prj::expand_references("${bk.name2}${bk.name2}", p), "betabeta");
    EXPECT_EQ(p.get("nope", "dflt"), "dflt");
    try {
        p.at("nope");
        FAIL() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Properties::at()");
    }
    EXPECT_EQ(listed("a=1\nb=${a}2\n", true), "a=1\nb=12\n");
}

TEST(Properties, DefaultsChain) {
    prj::Properties base;
    base.put("a", "base-a");
    base.put("z", "base-z");
    prj::Properties mid(&base);
    mid.put("a", "mid-a");
    prj::Properties top(&mid);
    top.put("m", "top-m");
    EXPECT_EQ(top.get("a", ""), "mid-a");
    EXPECT_EQ(top.at("z"), "base-z");
    EXPECT_EQ(top.lookup("q"), nullptr);
    // Defaults come first, from the deepest layer up: a and z of base, a of mid, m of top. The
    // shadowed a is not merged.
    EXPECT_EQ(top.keys(), (std::vector<std::string>{"a", "z", "a", "m"}));
    EXPECT_EQ(top.find("a"), top.end());  // own entries only
}

TEST(Properties, StoreEscapesAndReadsBack) {
    prj::Properties p;
    p.put("  lead", "  two spaces  inside");
    p.put("k=:#!\t", "v\x01\x7F\xC3\xA9\\");
    std::ostringstream out;
    p.store(out, "header", "2024-01-02T03:04:05+00:00");
    // Leading blanks of a value are escaped, inner ones stay, and control characters become four
    // lowercase hex digits.
    EXPECT_EQ(out.str(),
              "#header\n#2024-01-02T03:04:05+00:00\n"
              "\\ \\ lead=\\ \\ two spaces  inside\n"
              "k\\=\\:\\#\\!\\t=v\\u0001\\u007f\xC3\xA9\\\\\n");
    // Bytes from 0x80 are stored raw and read back as code points, so only ASCII round-trips.
    prj::Properties ascii;
    ascii.put("  lead", "  two spaces  inside");
    ascii.put("k=:#!\t", "v\x01");
    std::ostringstream stored;
    ascii.store(stored, "c", "d");
    std::ostringstream reread, original;
    loaded(stored.str()).list(reread);
    ascii.list(original);
    EXPECT_EQ(reread.str(), original.str());
}

TEST(Properties, StoreCommentsCannotInjectEntries) {
    prj::Properties p;
    p.put("a", "1");
    std::ostringstream out;
    p.store(out, "line one\nevil=1\r\nthird\rfourth", "date\ninjected=2");
    // CR LF counts as one break, and each resulting comment line gets its own #.
    EXPECT_EQ(out.str(), "#line one\n#evil=1\n#third\n#fourth\n#date\n#injected=2\na=1\n");
    EXPECT_EQ(listed(out.str()), "a=1\n");

    std::ostringstream stamped;
    p.store(stamped, "c");
    const std::string text = stamped.str();
    // Offsets count from the second line: # plus ten date characters put T at 11, and +00:00
    // starts at 20. The size check keeps substr() in range.
    ASSERT_GT(text.size(), 30u);
    EXPECT_EQ(text.substr(0, 3), "#c\n");
    EXPECT_EQ(text.substr(3 + 20, 7), "+00:00\n");
    EXPECT_EQ(text[3 + 11], 'T');
}

TEST(Properties, StoreXml) {
    prj::Properties p;
    p.put("b<&>", "x\"y' z");
    p.put("a", " lead");
    std::ostringstream out;
    p.store_xml(out, "c <b> & \"q\"");
    // Values get the backslash escape for a leading blank as well as the XML entities.
    EXPECT_EQ(out.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE properties SYSTEM \"http://java.sun.com/dtd/properties.dtd\">\n"
              "<properties>\n"
              "<comments>c &lt;b&gt; &amp; &quot;q&quot;</comments>\n"
              "<entry key=\"a\">\\ lead</entry>\n"
              "<entry key=\"b&lt;&amp;&gt;\">x&quot;y&apos; z</entry>\n"
              "</properties>\n");
}

TEST(Properties, LoadQuery) {
    prj::Properties p;
    p.put("old", "gone");
    p.load_query("a=1&&b=x%20y+z&=name&c&d=e=f&%zz=1");
    std::ostringstream out;
    p.list(out);
    // The former entry is gone, empty pieces are skipped, =name turns into a key, d keeps only e,
    // and the undecodable %zz piece is dropped.
    EXPECT_EQ(out.str(), "a=1\nb=x y z\nc=\nd=e\nname=\n");
}

}  // namespace
