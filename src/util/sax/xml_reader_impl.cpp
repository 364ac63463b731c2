/*
 * Walks one document from start to end with a single cursor and turns what it meets into handler
 * events. parse cuts the text at each '<' and hands the markup to parseMarkupDeclaration,
 * parseProcessingInstruction or parseTag, which leave the cursor just past what they consumed. The
 * small readers share pos_ and end_, pointers into the caller's string that hold only while parse
 * runs. scopes_ keeps the namespace declarations of the open elements, so that their mappings end
 * in step with the elements. Malformed input ends the run through fail, which throws.
 */
#include "util/sax/xml_reader_impl.h"

#include <cstring>

#include "util/sax/attributes.h"
#include "util/sax/sax_exception.h"
#include "util/xml/xml_escape.h"

namespace prj::xml::sax {

namespace {

bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '.' || c == '-';
}

[[noreturn]] void fail(const char* message) {
    throw SAXException(message);
}

}  // namespace

XMLReaderImpl::XMLReaderImpl() {
    const shared_ptr<DefaultHandler2> handler(new DefaultHandler2);
    content_ = handler;
    error_ = handler;
    lexical_ = handler;
}

bool XMLReaderImpl::getFeature(const std::string& name) const {
    const auto it = features_.find(name);
    return it != features_.end() && it->second;
}

bool XMLReaderImpl::startsWith(const char* literal) const {
    const std::size_t length = std::strlen(literal);
    // The length is compared first, so memcmp never reads past end_ when the literal is longer
    // than what is left.
    return static_cast<std::size_t>(end_ - pos_) >= length && std::memcmp(pos_, literal, length) == 0;
}

const char* XMLReaderImpl::find(const char* literal) const {
    const std::size_t length = std::strlen(literal);
    for (const char* p = pos_; static_cast<std::size_t>(end_ - p) >= length; ++p) {
        if (std::memcmp(p, literal, length) == 0) return p;
    }
    return nullptr;
}

void XMLReaderImpl::skipWhitespace() {
    while (!atEnd() && isWhitespace(*pos_)) ++pos_;
}

std::string XMLReaderImpl::readName() {
    const char* start = pos_;
    while (!atEnd() && isNameChar(*pos_)) ++pos_;
    return std::string(start, pos_);
}

// Only the kind of quote that opened the text closes it, so the other kind and a '>' may stand
// inside. The text is stored raw: replacing references is left to the caller.
bool XMLReaderImpl::readQuoted(std::string* out) {
    if (atEnd() || (*pos_ != '"' && *pos_ != '\'')) return false;
    const char quote = *pos_;
    const void* close = std::memchr(pos_ + 1, quote, static_cast<std::size_t>(end_ - pos_ - 1));
    if (close == nullptr) {
        fail(quote == '"' ? "not found double quoted string's end" : "not found single quoted string's end");
    }
    const char* closing = static_cast<const char*>(close);
    out->assign(pos_ + 1, closing);
    pos_ = closing + 1;
    return true;
}

// A false result is how the loop in parseTag ends: '/' and '>' are not name characters, so the
// name comes out empty there. Once a name is read, a missing '=' or value throws instead.
bool XMLReaderImpl::readAttribute(std::string* name, std::string* value) {
    *name = readName();
    if (name->empty()) return false;
    skipWhitespace();
    if (atEnd() || *pos_ != '=') fail("not found '=' for attribute");
    ++pos_;
    skipWhitespace();
    if (!readQuoted(value)) fail("not found attribute value");
    return true;
}

void XMLReaderImpl::parse(const std::string& text) {
    pos_ = text.data();
    end_ = pos_ + text.size();
    if (content_) content_->startDocument();
    while (!atEnd()) {
        const void* lt = std::memchr(pos_, '<', static_cast<std::size_t>(end_ - pos_));
        const char* stop = lt != nullptr ? static_cast<const char*>(lt) : end_;
        // Adjacent markup yields no empty text event. References are replaced after the cut at
        // '<', so an escaped '<' in the text can't be taken for the start of a tag.
        if (stop != pos_) {
            const std::string raw(pos_, stop);
            pos_ = stop;
            if (content_) content_->characters(prj::xml_unescape(raw));
        }
        if (atEnd()) break;
        ++pos_;
        if (atEnd()) fail("eof");
        if (*pos_ == '!') {
            parseMarkupDeclaration();
        } else if (*pos_ == '?') {
            parseProcessingInstruction();
        } else {
            parseTag();
        }
    }
    if (content_) content_->endDocument();
}

void XMLReaderImpl::parseMarkupDeclaration() {
    ++pos_;
    if (atEnd()) fail("eof");
    if (startsWith("--")) {
        parseComment();
    } else if (startsWith("[CDATA[")) {
        parseCData();
    } else if (startsWith("DOCTYPE")) {
        parseDocumentType();
    } else {
        fail("unknown keyword for '<!'");
    }
}

void XMLReaderImpl::parseComment() {
    pos_ += 2;
    // The first double hyphen after the opening has to be the end, so a comment containing a--b
    // throws. The test against end_ must come before close[2] is read.
    const char* close = find("--");
    if (close == nullptr || close + 2 == end_ || close[2] != '>') fail("not found '-->' for <!--");
    const std::string text(pos_, close);
    pos_ = close + 3;
    if (lexical_) lexical_->comment(text);
}

void XMLReaderImpl::parseCData() {
    pos_ += 7;
    const char* close = find("]]>");
    if (close == nullptr) fail("not found ']]>' for <![CDATA[");
    const std::string text(pos_, close);
    pos_ = close + 3;
    // The text goes out as it stands, without xml_unescape, since references have no meaning in a
    // CDATA section. The lexical events around it let a handler tell it from ordinary text.
    if (lexical_) lexical_->startCDATA();
    if (content_) content_->characters(text);
    if (lexical_) lexical_->endCDATA();
}

void XMLReaderImpl::parseDocumentType() {
    pos_ += 7;
    skipWhitespace();
    const std::string name = readName();
    skipWhitespace();
    std::string publicId;
    std::string systemId;
    if (startsWith("SYSTEM")) {
        pos_ += 6;
        skipWhitespace();
        if (!readQuoted(&systemId)) fail("not found systemid for <!DOCTYPE SYSTEM systemid");
    } else if (startsWith("PUBLIC")) {
        pos_ += 6;
        skipWhitespace();
        if (!readQuoted(&publicId)) fail("not found publicid for <!DOCTYPE PUBLIC publicid systemid");
        skipWhitespace();
        if (!readQuoted(&systemId)) fail("not found systemid for <!DOCTYPE PUBLIC publicid systemid");
    }
    if (lexical_) lexical_->startDTD(name, publicId, systemId);
    // The internal subset is passed over up to the first ']', and none of its declarations are
    // reported.
    if (!atEnd() && *pos_ == '[') {
        const char* close = find("]");
        if (close == nullptr) fail("not found ']' for <!DOCTYPE [");
        pos_ = close + 1;
        skipWhitespace();
    }
    if (atEnd() || *pos_ != '>') fail("not found '>' for '<!DOCTYPE'");
    ++pos_;
    if (lexical_) lexical_->endDTD();
}

void XMLReaderImpl::parseProcessingInstruction() {
    ++pos_;
    if (atEnd()) fail("eof");
    const std::string target = readName();
    // readName accepts hyphens, so xml-stylesheet is a target of its own and is reported as an
    // instruction. Only the bare xml counts as the declaration, which sends no event.
    if (target == "xml") {
        parseXmlDeclaration();
        return;
    }
    skipWhitespace();
    const char* close = find("?>");
    if (close == nullptr) fail("not found '?>' for '<?'");
    const std::string data(pos_, close);
    pos_ = close + 2;
    if (content_) content_->processingInstruction(target, data);
}

void XMLReaderImpl::parseXmlDeclaration() {
    std::string name;
    std::string value;
    skipWhitespace();
    // version has to come first. If encoding follows, one more attribute, such as standalone, may
    // be read and dropped; after any other second attribute the closing mark must come. None of
    // the values are kept, so the encoding doesn't change how the bytes are read.
    if (!readAttribute(&name, &value) || name != "version") fail("VersionInfo not found");
    skipWhitespace();
    if (readAttribute(&name, &value) && name == "encoding") {
        skipWhitespace();
        readAttribute(&name, &value);
    }
    skipWhitespace();
    if (!startsWith("?>")) fail("In '<?xml', not found '?>'");
    pos_ += 2;
}

void XMLReaderImpl::parseTag() {
    const bool endTag = *pos_ == '/';
    if (endTag) ++pos_;
    const std::string qName = readName();
    // A fresh object for each tag, so a handler that keeps the pointer doesn't see it change with
    // the next element.
    const shared_ptr<AttributesImpl> attributes(new AttributesImpl);
    skipWhitespace();
    std::string name;
    std::string value;
    while (readAttribute(&name, &value)) {
        attributes->addAttribute("", "", name, "CDATA", prj::xml_unescape(value));
        skipWhitespace();
    }

    bool emptyElement = false;
    if (startsWith("/>")) {
        if (endTag) fail("bad </tag/>");
        emptyElement = true;
        pos_ += 2;
    } else if (!atEnd() && *pos_ == '>') {
        ++pos_;
    } else {
        fail("not found '>' or '/>'");
    }

    // Splits at the first colon: a:b gives prefix a and local name b, while a name without a colon
    // gets an empty prefix.
    const std::size_t colon = qName.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : qName.substr(0, colon);
    const std::string localName = colon == std::string::npos ? qName : qName.substr(colon + 1);

    if (!endTag) {
        Scope scope;
        for (int i = 0; i < attributes->getLength(); ++i) {
            const std::string& attribute = *attributes->getQName(i);
            if (attribute == "xmlns") {
                scope.emplace_back(std::string(), *attributes->getValue(i));
            } else if (attribute.compare(0, 6, "xmlns:") == 0) {
                scope.emplace_back(attribute.substr(6), *attributes->getValue(i));
            }
        }
        // Pushed even when the element declares nothing, and whether or not content_ is set, so
        // that the end of an element has one entry of its own to pop.
        scopes_.push_back(scope);
        if (content_) {
            for (const auto& [declared, uri] : scope) content_->startPrefixMapping(declared, uri);
            content_->startElement(prefix, localName, qName, attributes);
        }
    }
    // An empty element passes through both blocks. For p:a declaring xmlns:p as u, the events are
    // startPrefixMapping(p, u), startElement, endElement and endPrefixMapping(p).
    if (endTag || emptyElement) {
        if (content_) content_->endElement(prefix, localName, qName);
        // An end tag with no element open is still reported, but has no scope to pop.
        if (!scopes_.empty()) {
            if (content_) {
                for (const auto& pair : scopes_.back()) content_->endPrefixMapping(pair.first);
            }
            scopes_.pop_back();
        }
    }
}

shared_ptr<XMLReader> createXMLReader() {
    return shared_ptr<XMLReader>(new XMLReaderImpl);
}

}  // namespace prj::xml::sax
