/*
 * Checks the pieces at the receiving end of SAX events: an attribute list that keeps insertion
 * order, a default handler that tolerates warnings and errors but not fatal errors, and a handler
 * that prints events as text. The printing handler writes through a pointer to the caller's
 * stream, so the expected output is a plain string in call order.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "util/sax/attributes.h"
#include "util/sax/handlers.h"
#include "util/sax/output_test_handler.h"

namespace {

using prj::xml::sax::AttributesImpl;
using prj::xml::sax::SAXException;
using prj::xml::sax::SAXParseException;

// Turns a null result into readable text, so a failed lookup fails its expectation instead of
// dereferencing null.
std::string value_or_null(const std::string* text) {
    return text != nullptr ? *text : "<null>";
}

TEST(SaxAttributes, LooksUpByQualifiedNameAndIndex) {
    AttributesImpl list;
    list.addAttribute("", "", "id", "CDATA", "7");
    list.addAttribute("", "", "id", "CDATA", "8");
    EXPECT_EQ(list.getLength(), 2);
    // Adding does not replace: both id entries stay, the name finds the first, and the second is
    // reached by index.
    EXPECT_EQ(list.getIndex("id"), 0);
    EXPECT_EQ(value_or_null(list.getValue("id")), "7");
    EXPECT_EQ(value_or_null(list.getValue(1)), "8");
    EXPECT_EQ(list.getValue(2), nullptr);
    EXPECT_EQ(list.getValue(-1), nullptr);
    EXPECT_EQ(list.getValue("missing"), nullptr);
    EXPECT_EQ(list.getIndex("", "id"), -1);
    EXPECT_EQ(value_or_null(list.getQName(1)), "id");
    EXPECT_EQ(list.getQName(2), nullptr);
    // Namespace and type queries are not kept.
    EXPECT_EQ(list.getURI(0), nullptr);
    EXPECT_EQ(list.getLocalName(0), nullptr);
    EXPECT_EQ(list.getType(0), nullptr);
    EXPECT_EQ(list.getType("id"), nullptr);
    EXPECT_EQ(list.getType("", "id"), nullptr);
    EXPECT_EQ(list.getValue("", "id"), nullptr);
}

TEST(SaxAttributes, RemovesAndClears) {
    AttributesImpl list;
    list.addAttribute("", "", "a", "CDATA", "1");
    list.addAttribute("", "", "b", "CDATA", "2");
    // Indexes outside the list are ignored, negative ones included.
    list.removeAttribute(5);
    list.removeAttribute(-1);
    EXPECT_EQ(list.getLength(), 2);
    list.removeAttribute(0);
    EXPECT_EQ(list.getLength(), 1);
    // Later entries move down, so b goes from index 1 to 0 and indexes held across a removal go
    // stale.
    EXPECT_EQ(value_or_null(list.getQName(0)), "b");
    EXPECT_EQ(list.getIndex("b"), 0);
    list.clear();
    EXPECT_EQ(list.getLength(), 0);
}

TEST(SaxHandlers, FatalErrorThrowsWithTheMessage) {
    prj::xml::sax::DefaultHandler2 handler;
    const SAXParseException problem(SAXException("broken"));
    // Both calls stand outside the try block because they must return normally; of the three,
    // fatalError alone turns the problem into an exception.
    handler.warning(problem);
    handler.error(problem);
    try {
        handler.fatalError(problem);
        FAIL() << "expected SAXParseException";
    } catch (const SAXException& e) {
        // Caught through the base class, the message of the wrapped exception is still there.
        EXPECT_STREQ(e.what(), "broken");
    }
}

TEST(SaxHandlers, OutputTestHandlerWritesOneLinePerEvent) {
    std::ostringstream out;
    prj::xml::sax::OutputTestHandler handler(&out);
    auto attributes = prj::shared_ptr<AttributesImpl>(new AttributesImpl);
    attributes->addAttribute("", "", "x", "CDATA", "1");
    attributes->addAttribute("", "", "y", "CDATA", "2");
    handler.startDocument();
    handler.startDTD("a", "pub", "sys");
    handler.endDTD();
    handler.startPrefixMapping("p", "u");
    handler.startElement("p", "b", "p:b", attributes);
    handler.characters("t");
    handler.comment("c");
    handler.startCDATA();
    handler.endCDATA();
    handler.processingInstruction("pi", "d");
    handler.endElement("p", "b", "p:b");
    handler.endPrefixMapping("p");
    handler.endDocument();
    EXPECT_EQ(out.str(),
              "startDocument\n"
              "startDTD \"a\" \"pub\" \"sys\"\n"
              "endDTD\n"
              "startPrefixMapping \"p\" \"u\"\n"
              "startElement \"p\" \"b\" \"p:b\" [x=\"1\" y=\"2\"]\n"
              "characters \"t\"\n"
              "comment \"c\"\n"
              "startCDATA\n"
              "endCDATA\n"
              "processingInstruction \"pi\" \"d\"\n"
              "endElement \"p\" \"b\" \"p:b\"\n"
              "endPrefixMapping \"p\"\n"
              "endDocument\n");

    out.str("");
    // The line is written before the throw, so the output also shows the error that ended it.
    EXPECT_THROW(handler.fatalError(SAXParseException(SAXException("bad"))), SAXParseException);
    EXPECT_EQ(out.str(), "fatalError \"bad\"\n");
}

}  // namespace
