// A handler that writes every event it receives as one line to an output stream, for looking at
// what a reader reports. Arguments follow the event name in order, each in double quotes; an
// attribute list is written as its qName="value" pairs in square brackets.
#pragma once

#include <ostream>
#include <string>

#include "util/sax/handlers.h"

namespace prj::xml::sax {

class OutputTestHandler : public ContentHandler, public ErrorHandler, public LexicalHandler {
public:
    // The stream is not owned and must outlive the handler.
    explicit OutputTestHandler(std::ostream* out) : out_(out) {}

    void characters(const std::string& text) override;
    void endElement(const std::string& uri, const std::string& localName, const std::string& qName) override;
    void endDocument() override;
    void endPrefixMapping(const std::string& prefix) override;
    void processingInstruction(const std::string& target, const std::string& data) override;
    void startElement(const std::string& uri, const std::string& localName, const std::string& qName,
                      const shared_ptr<Attributes>& attributes) override;
    void startDocument() override;
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override;

    void warning(const SAXParseException& exception) override;
    void error(const SAXParseException& exception) override;
    // Writes the line, then throws like DefaultHandler.
    void fatalError(const SAXParseException& exception) override;

    void comment(const std::string& text) override;
    void endCDATA() override;
    void endDTD() override;
    void endEntity(const std::string& name) override;
    void startCDATA() override;
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override;
    void startEntity(const std::string& name) override;

private:
    std::ostream* out_;
};

}  // namespace prj::xml::sax
