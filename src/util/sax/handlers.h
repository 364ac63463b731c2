// The event interfaces of the SAX XML reader, and handler bases that ignore every event.
#pragma once

#include <string>

#include "util/memory/shared_ptr.h"
#include "util/sax/attributes.h"
#include "util/sax/sax_exception.h"

namespace prj::xml::sax {

// Receives the structure and text of a document. In SAX, startDocument comes first and endDocument
// last, and start and end element events nest like the tags.
class ContentHandler {
public:
    // The virtual destructor allows an implementation to be deleted through this interface.
    virtual ~ContentHandler() = default;
    // SAX lets a reader deliver one run of text in several calls, so a handler should collect the
    // pieces until the next element event.
    virtual void characters(const std::string& text) = 0;
    virtual void endElement(const std::string& uri, const std::string& localName,
                            const std::string& qName) = 0;
    virtual void endDocument() = 0;
    virtual void endPrefixMapping(const std::string& prefix) = 0;
    virtual void processingInstruction(const std::string& target, const std::string& data) = 0;
    // By SAX convention the list is only good during the call; copy what is needed later.
    virtual void startElement(const std::string& uri, const std::string& localName, const std::string& qName,
                              const shared_ptr<Attributes>& attributes) = 0;
    virtual void startDocument() = 0;
    virtual void startPrefixMapping(const std::string& prefix, const std::string& uri) = 0;
};

// Separates problems by severity: after a warning or an error parsing can go on, while a fatal
// error means the document is not well-formed.
class ErrorHandler {
public:
    virtual ~ErrorHandler() = default;
    virtual void warning(const SAXParseException& exception) = 0;
    virtual void error(const SAXParseException& exception) = 0;
    virtual void fatalError(const SAXParseException& exception) = 0;
};

// Reports details that do not alter the content. Text inside a CDATA section still arrives through
// ContentHandler::characters, between startCDATA and endCDATA.
class LexicalHandler {
public:
    virtual ~LexicalHandler() = default;
    virtual void comment(const std::string& text) = 0;
    virtual void endCDATA() = 0;
    virtual void endDTD() = 0;
    virtual void endEntity(const std::string& name) = 0;
    virtual void startCDATA() = 0;
    // In SAX, comments reported between this call and endDTD belong to the DTD.
    virtual void startDTD(const std::string& name, const std::string& publicId,
                          const std::string& systemId) = 0;
    virtual void startEntity(const std::string& name) = 0;
};

// Ignores content events, warnings and errors; a fatal error throws a SAXParseException.
class DefaultHandler : public ContentHandler, public ErrorHandler {
public:
    // The empty bodies let a derived handler override just the events it needs.
    void characters(const std::string&) override {}
    void endElement(const std::string&, const std::string&, const std::string&) override {}
    void endDocument() override {}
    void endPrefixMapping(const std::string&) override {}
    void processingInstruction(const std::string&, const std::string&) override {}
    void startElement(const std::string&, const std::string&, const std::string&,
                      const shared_ptr<Attributes>&) override {}
    void startDocument() override {}
    void startPrefixMapping(const std::string&, const std::string&) override {}

    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    // The copy has the declared type, so a more derived exception arrives at the catch as a plain
    // SAXParseException with its message kept.
    void fatalError(const SAXParseException& exception) override { throw SAXParseException(exception); }
};

// DefaultHandler that also ignores lexical events.
class DefaultHandler2 : public DefaultHandler, public LexicalHandler {
public:
    // One DefaultHandler2 object can be registered for content, error and lexical events alike.
    // Fatal errors still throw, through the inherited fatalError.
    void comment(const std::string&) override {}
    void endCDATA() override {}
    void endDTD() override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override {}
    void startDTD(const std::string&, const std::string&, const std::string&) override {}
    void startEntity(const std::string&) override {}
};

}  // namespace prj::xml::sax
