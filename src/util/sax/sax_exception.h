// Exceptions of the SAX XML interfaces. Messages carry no position.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace prj::xml::sax {

class SAXException : public std::runtime_error {
public:
    explicit SAXException(const std::string& message) : std::runtime_error(message) {}
};

class SAXParseException : public SAXException {
public:
    // Carries the other exception's message.
    explicit SAXParseException(const std::exception& other) : SAXException(other.what()) {}
};

}  // namespace prj::xml::sax
