// The library's XML reader: a small non-validating parser for a subset of XML 1.0 over a document
// held in memory as one UTF-8 string. It reports elements with attributes, character data (with
// references replaced), CDATA sections, comments, processing instructions, the document type
// declaration (its internal subset skipped) and namespace declaration attributes. It builds no
// tree, does not check that tags pair up and resolves no prefixes: the uri of an element event is
// its prefix.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "util/sax/xml_reader.h"

namespace prj::xml::sax {

class XMLReaderImpl : public XMLReader {
public:
    // One DefaultHandler2 serves as content, error and lexical handler until others are set.
    XMLReaderImpl();

    // Throws SAXException with a message naming the problem (no position); events sent before
    // the error stand. Exceptions of the handlers pass through.
    void parse(const std::string& text) override;

    // A null handler drops its events.
    void setContentHandler(const shared_ptr<ContentHandler>& handler) override { content_ = handler; }
    shared_ptr<ContentHandler> getContentHandler() const override { return content_; }
    // Kept for callers; the parser itself reports errors only by throwing.
    void setErrorHandler(const shared_ptr<ErrorHandler>& handler) override { error_ = handler; }
    shared_ptr<ErrorHandler> getErrorHandler() const override { return error_; }
    void setLexicalHandler(const shared_ptr<LexicalHandler>& handler) override { lexical_ = handler; }
    shared_ptr<LexicalHandler> getLexicalHandler() const override { return lexical_; }

    // Stored only; no feature changes the parser. An unknown name reads false.
    void setFeature(const std::string& name, bool value) override { features_[name] = value; }
    bool getFeature(const std::string& name) const override;

private:
    using Scope = std::vector<std::pair<std::string, std::string>>;

    void parseMarkupDeclaration();
    void parseComment();
    void parseCData();
    void parseDocumentType();
    void parseProcessingInstruction();
    void parseXmlDeclaration();
    void parseTag();

    bool atEnd() const { return pos_ == end_; }
    bool startsWith(const char* literal) const;
    // The first occurrence of literal at or after the cursor, or null.
    const char* find(const char* literal) const;
    void skipWhitespace();
    std::string readName();
    // Reads a quoted text when the cursor is at a quote; false (nothing consumed) otherwise.
    bool readQuoted(std::string* out);
    // Reads name = "value"; false when there is no name.
    bool readAttribute(std::string* name, std::string* value);

    std::vector<Scope> scopes_;
    std::map<std::string, bool> features_;
    shared_ptr<ContentHandler> content_;
    shared_ptr<ErrorHandler> error_;
    shared_ptr<LexicalHandler> lexical_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
};

// A new reader, used through the XMLReader interface.
shared_ptr<XMLReader> createXMLReader();

}  // namespace prj::xml::sax
