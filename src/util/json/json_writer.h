// Text conversions of the JSON writers.
#pragma once

#include <iosfwd>
#include <string>

#include "util/json/json_value.h"

namespace prj::json {

std::ostream& operator<<(std::ostream& out, const Value& v);
std::ostream& operator<<(std::ostream& out, const Array& a);
std::ostream& operator<<(std::ostream& out, const Object& o);
std::ostream& operator<<(std::ostream& out, const Null& n);
std::ostream& operator<<(std::ostream& out, const Boolean& b);
std::ostream& operator<<(std::ostream& out, const Number& n);
std::ostream& operator<<(std::ostream& out, const String& s);

std::string to_string(const Value& v);
std::string to_string(const Null& n);
std::string to_string(const Boolean& b);
std::string to_string(const Number& n);
std::string to_string(const String& s);

// Quoted JSON string: control bytes, quote, slash and backslash escaped; bytes from 0x80 copied.
std::string escape(const std::string& text);
void write_escaped(std::ostream& out, const std::string& text);

const char* bool_text(bool b);
const char* null_text();
// The stream's default text of a double (six significant digits, general notation).
std::string number_text(double n);

}  // namespace prj::json
