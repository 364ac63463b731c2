/*
 * Turns each SAX event into text on the stream given at construction. Nearly all events pass their
 * name and the addresses of their arguments to the helper line; startElement formats its own
 * output because of the attribute list. The error events first copy the exception message into a
 * string, and fatalError also throws after writing. Nothing is kept between events, so the output
 * order is the call order.
 */
#include "util/sax/output_test_handler.h"

#include <initializer_list>

namespace prj::xml::sax {

namespace {

// Takes pointers to avoid copying the strings; they must stay valid until the call returns. An
// element end with an empty URI and name "a" prints as: endElement "" "a" "a". Without arguments
// just the event name is written.
void line(std::ostream* out, const char* event, std::initializer_list<const std::string*> arguments = {}) {
    *out << event;
    // Arguments are copied unescaped, so quotes and line breaks inside them appear as they are.
    for (const std::string* argument : arguments) *out << " \"" << *argument << '"';
    *out << '\n';
}

}  // namespace

void OutputTestHandler::characters(const std::string& text) {
    line(out_, "characters", {&text});
}

void OutputTestHandler::endElement(const std::string& uri, const std::string& localName,
                                   const std::string& qName) {
    line(out_, "endElement", {&uri, &localName, &qName});
}

void OutputTestHandler::endDocument() {
    line(out_, "endDocument");
}

void OutputTestHandler::endPrefixMapping(const std::string& prefix) {
    line(out_, "endPrefixMapping", {&prefix});
}

void OutputTestHandler::processingInstruction(const std::string& target, const std::string& data) {
    line(out_, "processingInstruction", {&target, &data});
}

void OutputTestHandler::startElement(const std::string& uri, const std::string& localName,
                                     const std::string& qName, const shared_ptr<Attributes>& attributes) {
    *out_ << "startElement \"" << uri << "\" \"" << localName << "\" \"" << qName << "\" [";
    // A null list is treated like an empty one and prints as "[]".
    const int count = attributes ? attributes->getLength() : 0;
    for (int i = 0; i < count; ++i) {
        // The interface may answer null for a name or value; an empty string is printed then, as
        // dereferencing null would be undefined. Two attributes come out as [x="1" y="2"], with
        // the space written before each one but the first.
        const std::string* name = attributes->getQName(i);
        const std::string* value = attributes->getValue(i);
        *out_ << (i > 0 ? " " : "") << (name ? *name : std::string()) << "=\""
              << (value ? *value : std::string()) << '"';
    }
    *out_ << "]\n";
}

void OutputTestHandler::startDocument() {
    line(out_, "startDocument");
}

void OutputTestHandler::startPrefixMapping(const std::string& prefix, const std::string& uri) {
    line(out_, "startPrefixMapping", {&prefix, &uri});
}

void OutputTestHandler::warning(const SAXParseException& exception) {
    // what() yields a C string, while line wants the address of a std::string, so a named local
    // holds the message during the call.
    const std::string message = exception.what();
    line(out_, "warning", {&message});
}

void OutputTestHandler::error(const SAXParseException& exception) {
    const std::string message = exception.what();
    line(out_, "error", {&message});
}

void OutputTestHandler::fatalError(const SAXParseException& exception) {
    const std::string message = exception.what();
    line(out_, "fatalError", {&message});
    // The newline does not flush the stream, so the line may still be buffered when the exception
    // leaves.
    throw SAXParseException(exception);
}

void OutputTestHandler::comment(const std::string& text) {
    line(out_, "comment", {&text});
}
void OutputTestHandler::endCDATA() {
    line(out_, "endCDATA");
}
void OutputTestHandler::endDTD() {
    line(out_, "endDTD");
}
void OutputTestHandler::endEntity(const std::string& name) {
    line(out_, "endEntity", {&name});
}
void OutputTestHandler::startCDATA() {
    line(out_, "startCDATA");
}

void OutputTestHandler::startDTD(const std::string& name, const std::string& publicId,
                                 const std::string& systemId) {
    // An empty identifier still prints as "", so each argument keeps its position in the line.
    line(out_, "startDTD", {&name, &publicId, &systemId});
}

void OutputTestHandler::startEntity(const std::string& name) {
    line(out_, "startEntity", {&name});
}

}  // namespace prj::xml::sax
