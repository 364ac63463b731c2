// The SAX XML reader interface.
#pragma once

#include <string>

#include "util/memory/shared_ptr.h"
#include "util/sax/handlers.h"

namespace prj::xml::sax {

class XMLReader {
public:
    virtual ~XMLReader() = default;
    // Parses a whole document held in memory; throws SAXException on a syntax error.
    virtual void parse(const std::string& text) = 0;
    virtual void setContentHandler(const shared_ptr<ContentHandler>& handler) = 0;
    virtual shared_ptr<ContentHandler> getContentHandler() const = 0;
    virtual void setErrorHandler(const shared_ptr<ErrorHandler>& handler) = 0;
    virtual shared_ptr<ErrorHandler> getErrorHandler() const = 0;
    virtual void setLexicalHandler(const shared_ptr<LexicalHandler>& handler) = 0;
    virtual shared_ptr<LexicalHandler> getLexicalHandler() const = 0;
    virtual void setFeature(const std::string& name, bool value) = 0;
    virtual bool getFeature(const std::string& name) const = 0;
};

}  // namespace prj::xml::sax
