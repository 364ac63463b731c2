/*
 * Drives the XML reader with short texts and compares the events it sends, printed one per line,
 * or the message it throws. The fixture registers one printing handler for content, errors and
 * lexical events, so their relative order shows in a single string. events() serves texts that
 * parse, error() those that do not. The reader lives for a whole test, so open scopes carry over
 * from one parse to the next.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "util/sax/output_test_handler.h"
#include "util/sax/xml_reader_impl.h"

namespace {

using prj::xml::sax::SAXException;

struct EventCase {
    const char* text;
    const char* events;  // the lines between startDocument and endDocument
};

// A reader whose three handlers write every event as a line.
class SaxReader : public ::testing::Test {
protected:
    SaxReader() : reader_(prj::xml::sax::createXMLReader()) {
        const prj::shared_ptr<prj::xml::sax::OutputTestHandler> handler(
            new prj::xml::sax::OutputTestHandler(&out_));
        reader_->setContentHandler(handler);
        reader_->setErrorHandler(handler);
        reader_->setLexicalHandler(handler);
    }

    // The events between startDocument and endDocument (both checked).
    std::string events(const std::string& text) {
        out_.str("");
        reader_->parse(text);
        std::string all = out_.str();
        const std::string head = "startDocument\n";
        const std::string tail = "endDocument\n";
        EXPECT_EQ(all.compare(0, head.size(), head), 0) << all;
        // The two lines take 14 and 12 characters, so an empty document gives exactly 26 and the
        // remainder returned below is empty.
        EXPECT_GE(all.size(), head.size() + tail.size());
        EXPECT_EQ(all.compare(all.size() - tail.size(), tail.size(), tail), 0) << all;
        return all.substr(head.size(), all.size() - head.size() - tail.size());
    }

    template <std::size_t N>
    void expect_events(const EventCase (&cases)[N]) {
        for (const EventCase& c : cases) EXPECT_EQ(events(c.text), c.events) << c.text;
    }

    // The message of the SAXException that parse throws.
    std::string error(const std::string& text) {
        out_.str("");
        try {
            reader_->parse(text);
        } catch (const SAXException& e) {
            // A failed parse must stop before endDocument, so a client can tell an incomplete run.
            EXPECT_EQ(out_.str().find("endDocument"), std::string::npos) << text;
            return e.what();
        }
        // Non-fatal, since the fatal FAIL() needs a function returning void.
        ADD_FAILURE() << "no exception for " << text;
        return std::string();
    }

    // Declared before reader_, so it is built first and destroyed last; the handler held by the
    // reader keeps a pointer to it.
    std::ostringstream out_;
    prj::shared_ptr<prj::xml::sax::XMLReader> reader_;
};

TEST_F(SaxReader, ReportsTheWorkedExampleInOrder) {
    // The mapping for p opens before the element that declares it and closes after its end.
    // xmlns:p still appears among the attributes, and the first name handed to startElement is the
    // prefix p, not the URI u. &#x3C; arrives as the character 0x3C, and an empty-element tag
    // gives both a start and an end event.
    EXPECT_EQ(events("<?xml version=\"1.0\"?><a xmlns:p=\"u\"><p:b x=\"&#x3C;\"/>t</a>"),
              "startPrefixMapping \"p\" \"u\"\n"
              "startElement \"\" \"a\" \"a\" [xmlns:p=\"u\"]\n"
              "startElement \"p\" \"b\" \"p:b\" [x=\"<\"]\n"
              "endElement \"p\" \"b\" \"p:b\"\n"
              "characters \"t\"\n"
              "endElement \"\" \"a\" \"a\"\n"
              "endPrefixMapping \"p\"\n");
}

TEST_F(SaxReader, CharacterData) {
    // No root element is required, so bare text and an empty document pass. Plain text has CR LF
    // reduced to LF and references resolved; a CDATA section hands both over untouched.
    const EventCase cases[] = {
        {"", ""},
        {"  <a>x</a>\n",
         "characters \"  \"\nstartElement \"\" \"a\" \"a\" []\ncharacters \"x\"\nendElement \"\" \"a\" "
         "\"a\"\n"
         "characters \"\n\"\n"},
        {"a&amp;b", "characters \"a&b\"\n"},
        {"<![CDATA[a&amp;b]]>", "startCDATA\ncharacters \"a&amp;b\"\nendCDATA\n"},
        {"<![CDATA[x\r\ny]]>", "startCDATA\ncharacters \"x\r\ny\"\nendCDATA\n"},
        {"x\r\ny", "characters \"x\ny\"\n"},
        {"<!---->", "comment \"\"\n"},
        {"<!-- c -->", "comment \" c \"\n"},
    };
    expect_events(cases);
}

TEST_F(SaxReader, DeclarationsAndInstructions) {
    const EventCase cases[] = {
        {"<!DOCTYPE a>", "startDTD \"a\" \"\" \"\"\nendDTD\n"},
        {"<!DOCTYPE a SYSTEM 's.dtd'>", "startDTD \"a\" \"\" \"s.dtd\"\nendDTD\n"},
        {"<!DOCTYPE a PUBLIC \"-//P\" 's'[<!ENTITY e 'v'> ] >", "startDTD \"a\" \"-//P\" \"s\"\nendDTD\n"},
        {"<?xml version='1.0' standalone='yes'?>", ""},
        {"<?xml version='1.0' encoding='UTF-8' standalone='no' ?>", ""},
        {"<?xml-stylesheet href='s'?>", "processingInstruction \"xml-stylesheet\" \"href='s'\"\n"},
        {"<?\?>", "processingInstruction \"\" \"\"\n"},
    };
    expect_events(cases);
}

TEST_F(SaxReader, TagsAttributesAndNamespaces) {
    // Attributes need no blank between them, and on an end tag they are parsed and dropped.
    // Mappings close in the order they were opened, the default one first, not in reverse.
    const EventCase cases[] = {
        {"<p:e/>", "startElement \"p\" \"e\" \"p:e\" []\nendElement \"p\" \"e\" \"p:e\"\n"},
        {"<a x='1'y=\"2\" >", "startElement \"\" \"a\" \"a\" [x=\"1\" y=\"2\"]\n"},
        {"<a x = '1 &lt; 2'/>", "startElement \"\" \"a\" \"a\" [x=\"1 < 2\"]\nendElement \"\" \"a\" \"a\"\n"},
        {"</a z='1'>", "endElement \"\" \"a\" \"a\"\n"},
        {"<a xmlns='u' xmlns:q='v'/>",
         "startPrefixMapping \"\" \"u\"\nstartPrefixMapping \"q\" \"v\"\n"
         "startElement \"\" \"a\" \"a\" [xmlns=\"u\" xmlns:q=\"v\"]\nendElement \"\" \"a\" \"a\"\n"
         "endPrefixMapping \"\"\nendPrefixMapping \"q\"\n"},
    };
    expect_events(cases);
}

TEST_F(SaxReader, ScopesOutliveADocument) {
    // A fresh reader: the end tag finds no scope.
    EXPECT_EQ(events("</a>"), "endElement \"\" \"a\" \"a\"\n");
    // A start tag left open keeps its scope for the next document's end tag.
    EXPECT_EQ(events("<a xmlns:p='u'>"),
              "startPrefixMapping \"p\" \"u\"\nstartElement \"\" \"a\" \"a\" [xmlns:p=\"u\"]\n");
    // Names are not compared: b closes the scope that a opened, and its mapping for p ends here.
    EXPECT_EQ(events("</b>"), "endElement \"\" \"b\" \"b\"\nendPrefixMapping \"p\"\n");
}

TEST_F(SaxReader, EverySyntaxErrorHasItsMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    // In <!-- a -- b --> the first inner -- already has to be the end. A lone literal after PUBLIC
    // is taken as the public id, so the system id is reported missing. Keywords are matched by
    // case, hence <!doctype fails. After a system id, > or [ must follow at once.
    const Case cases[] = {
        {"<", "eof"},
        {"x<!", "eof"},
        {"<?", "eof"},
        {"<!-- a -- b -->", "not found '-->' for <!--"},
        {"<!-- a", "not found '-->' for <!--"},
        {"<![CDATA[x]]", "not found ']]>' for <![CDATA["},
        {"<!DOCTYPE a SYSTEM>", "not found systemid for <!DOCTYPE SYSTEM systemid"},
        {"<!DOCTYPE a PUBLIC 's'>", "not found systemid for <!DOCTYPE PUBLIC publicid systemid"},
        {"<!DOCTYPE a PUBLIC>", "not found publicid for <!DOCTYPE PUBLIC publicid systemid"},
        {"<!DOCTYPE a [<!ENTITY e 'v'>", "not found ']' for <!DOCTYPE ["},
        {"<!DOCTYPE a SYSTEM 's' >", "not found '>' for '<!DOCTYPE'"},
        {"<!DOCTYPE a SYSTEM 's' [ ]>", "not found '>' for '<!DOCTYPE'"},  // no blank before the subset
        {"<!doctype a>", "unknown keyword for '<!'"},
        {"<?xml?>", "VersionInfo not found"},
        {"<?xml encoding='x'?>", "VersionInfo not found"},
        {"<?xml version='1.0'", "In '<?xml', not found '?>'"},
        {"<?pi data", "not found '?>' for '<?'"},
        {"<a x>", "not found '=' for attribute"},
        {"<a x=1>", "not found attribute value"},
        {"<a x=\"1>", "not found double quoted string's end"},
        {"<a x='1>", "not found single quoted string's end"},
        {"</a/>", "bad </tag/>"},
        {"<a / >", "not found '>' or '/>'"},
        {"<a", "not found '>' or '/>'"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.text), c.message) << c.text;
}

TEST_F(SaxReader, EventsBeforeAnErrorStand) {
    EXPECT_EQ(error("<a>text<!bad>"), "unknown keyword for '<!'");
    // Events are sent while parsing and not taken back, so a client must cope with an element that
    // never ends.
    EXPECT_EQ(out_.str(), "startDocument\nstartElement \"\" \"a\" \"a\" []\ncharacters \"text\"\n");
}

TEST(SaxReaderHandlers, DefaultsFeaturesAndHandlerExceptions) {
    const prj::shared_ptr<prj::xml::sax::XMLReader> reader = prj::xml::sax::createXMLReader();
    // One default handler serves all three roles.
    const auto content = reader->getContentHandler();
    const auto lexical = reader->getLexicalHandler();
    ASSERT_TRUE(content);
    EXPECT_EQ(content.use_count(), 5);  // the reader's three fields and the two copies here
    // The two interface pointers may hold different addresses inside one object; casting both to
    // the common class makes them comparable.
    EXPECT_EQ(dynamic_cast<prj::xml::sax::DefaultHandler2*>(content.get()),
              dynamic_cast<prj::xml::sax::DefaultHandler2*>(lexical.get()));
    reader->parse("<a b='c'><!-- x --></a>");

    EXPECT_FALSE(reader->getFeature("f"));
    reader->setFeature("f", true);
    EXPECT_TRUE(reader->getFeature("f"));
    reader->setFeature("f", false);
    EXPECT_FALSE(reader->getFeature("f"));

    struct Throwing : prj::xml::sax::DefaultHandler {
        void characters(const std::string&) override { throw std::runtime_error("stop"); }
    };
    reader->setContentHandler(prj::shared_ptr<prj::xml::sax::ContentHandler>(new Throwing));
    // An exception from a handler passes through parse() to the caller, and the same reader is
    // used again below.
    EXPECT_THROW(reader->parse("<a>x</a>"), std::runtime_error);

    // Without handlers the events are dropped.
    reader->setContentHandler(prj::shared_ptr<prj::xml::sax::ContentHandler>());
    reader->setLexicalHandler(prj::shared_ptr<prj::xml::sax::LexicalHandler>());
    EXPECT_NO_THROW(reader->parse("<a><![CDATA[x]]><!--c--></a>"));
}

}  // namespace
