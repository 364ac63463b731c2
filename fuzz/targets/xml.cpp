// XML through the SAX reader, with one handler in all three roles that collects every event and
// reads every attribute back by index and by name. The same reader then parses the text again
// (scopes carry over between documents, as documented).
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "util/sax/sax_exception.h"
#include "util/sax/xml_reader_impl.h"

namespace fuzz_xml {

namespace sax = prj::xml::sax;

std::vector<FuzzSeed> Seeds() {
    // lexical.xml mixes an undeclared entity, an empty character reference, a reference one past
    // the last code point U+10FFFF and an end tag that was never opened. unbalanced.xml closes p:e
    // while f is still open, then ends g and h, which never started.
    return {
        {"document.xml",
         FuzzBytes("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?>\n"
                   "<!DOCTYPE properties SYSTEM \"http://example.org/p.dtd\">\n"
                   "<properties xmlns='urn:a' xmlns:q=\"urn:q\">\n<comments>a &amp; b &#65;&#x42;</comments>\n"
                   "<entry key=\"k&lt;1\" q:x='2'>value</entry><empty/>\n</properties>\n")},
        {"lexical.xml",
         FuzzBytes("<!-- note --><?pi some data?><!DOCTYPE a PUBLIC 'p' 's' [<!ENTITY e 'v'>]>"
                   "<a><![CDATA[<raw> & ]]>text\r\nline&unknown;&#;&#x110000;</a></b>")},
        {"unbalanced.xml", FuzzBytes("<p:e xmlns:p='u'><f xmlns='v'></p:e></g></h>trailing")},
    };
}

// Each event becomes a string led by a one-character kind mark. Where the reader breaks a rule
// checked here, abort() turns that into a crash the fuzzer reports.
class Collector : public sax::DefaultHandler2 {
public:
    void characters(const std::string& text) override { m_Events.push_back("c" + text); }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qName,
                      const prj::shared_ptr<sax::Attributes>& attributes) override {
        // The qualified name must be the uri, a colon and the local name, so entry in namespace
        // urn:a has to arrive as "urn:a:entry". Only with no uri and no colon is it the bare local
        // name.
        const std::string joined = uri.empty() && qName.find(':') == std::string::npos ? localName : uri + ":" + localName;
        if (joined != qName) abort();
        std::string event = "s" + qName;
        for (int i = 0; i < attributes->getLength(); ++i) {
            const std::string* name = attributes->getQName(i);
            const std::string* value = attributes->getValue(i);
            if (name == nullptr || value == nullptr) abort();
            // By name the first attribute of that name answers.
            const int first = attributes->getIndex(*name);
            // With the same name at indexes 0 and 2, the lookup at i = 2 must give 0. The values
            // are compared as pointers, so both lookups must return the same string object and not
            // just equal text.
            if (first < 0 || first > i || attributes->getValue(*name) != attributes->getValue(first)) abort();
            event += " " + *name + "=" + *value;
        }
        // An index outside the list, one past the end or negative, must give null.
        if (attributes->getQName(attributes->getLength()) != nullptr || attributes->getValue(-1) != nullptr) abort();
        m_Events.push_back(event);
    }
    void endElement(const std::string&, const std::string&, const std::string& qName) override {
        m_Events.push_back("e" + qName);
    }
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override {
        ++m_OpenMappings;
        m_Events.push_back("p" + prefix + "=" + uri);
    }
    void endPrefixMapping(const std::string& prefix) override {
        // Every mapping that ends was started, in this document or an earlier one.
        if (--m_OpenMappings < 0) abort();
        m_Events.push_back("q" + prefix);
    }
    void processingInstruction(const std::string& target, const std::string& data) override {
        m_Events.push_back("i" + target + " " + data);
    }
    void comment(const std::string& text) override { m_Events.push_back("!" + text); }
    void startCDATA() override { ++m_Cdata; }
    void endCDATA() override {
        // Sections cannot nest, so the count must go from 0 to 1 and back to exactly 0.
        if (--m_Cdata != 0) abort();
    }
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override {
        m_Events.push_back("d" + name + publicId + systemId);
    }
    // Clears only the events. The mapping count has to survive, because a scope opened in the
    // first pass may end in the second.
    void startDocument() override { m_Events.clear(); }

    std::vector<std::string> m_Events;
    int64_t m_OpenMappings = 0;
    // Not cleared between documents, so a start left without its end makes the next endCDATA
    // abort.
    int32_t m_Cdata = 0;
};

void Run(const uint8_t* data, size_t size) {
    // The comma expression runs the call once, when the first input initialises the static.
    static const bool quiet = (FuzzQuietEngineOutput(), true);
    (void)quiet;
    // Built with an explicit length, so zero bytes inside the input reach the reader.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const prj::shared_ptr<sax::XMLReader> reader = sax::createXMLReader();
    const prj::shared_ptr<Collector> collector(new Collector);
    reader->setContentHandler(collector);
    reader->setErrorHandler(collector);
    reader->setLexicalHandler(collector);
    for (int pass = 0; pass < 2; ++pass) {
        // A refusal is a normal outcome and the next pass still runs. Exceptions of other types
        // are not caught and end the process.
        try {
            reader->parse(text);
        } catch (const sax::SAXException& e) {
            if (e.what() == nullptr || e.what()[0] == '\0') abort();  // every refusal names its cause
        }
    }
    volatile size_t events = collector->m_Events.size();
    (void)events;
}

}  // namespace fuzz_xml

VO_FUZZ_TARGET(xml)
