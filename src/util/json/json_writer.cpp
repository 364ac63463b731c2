/*
 * Turns a tree of JSON values into text, laid out as the WriteFormat passed along asks.
 * Value::write chooses the output by kind and hands containers to Array::write or Object::write,
 * which call Value::write for their contents with a deeper format, so the recursion follows the
 * nesting of the tree. The stream operators, to_string and the dump methods are thin entries into
 * these writers. The scalar classes use the same text helpers as Value, so a number or string
 * reads the same by either route.
 */
#include "util/json/json_writer.h"

#include <iostream>
#include <sstream>

namespace prj::json {

namespace {

// The trailing space separates the comment from the text that follows it. Standard JSON has no
// comments, so output containing these suits readers that accept them.
void write_comment(std::ostream& out, const char* class_name, const void* address) {
    out << "/* (" << class_name << "*)(" << address << ") */ ";
}

void write_spaces(std::ostream& out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) out << ' ';
}

// Works on a copy, so the container keeps its own indent for the closing bracket.
WriteFormat child_of(const WriteFormat& format) {
    WriteFormat child = format;
    child.indent += format.step;
    return child;
}

const WriteFormat kDumpFormat(1, true, 2, 0);

}  // namespace

// Mode 1 puts each item on its own line: with indent 4, line_break and after_comma are both a
// newline plus four spaces. Mode 0 sets only the single spaces after comma and colon, and any
// other mode leaves all three strings at their defaults.
WriteLayout::WriteLayout(const WriteFormat& format) {
    if (format.mode == 1) {
        // A negative indent is raised to 0 first, as the cast to size_t would turn it into an
        // enormous length.
        line_break = "\n" + std::string(static_cast<std::size_t>(format.indent > 0 ? format.indent : 0), ' ');
        after_comma = line_break;
        after_colon = " ";
    } else if (format.mode == 0) {
        after_comma = " ";
        after_colon = " ";
    }
}

const char* bool_text(bool b) {
    return b ? "true" : "false";
}
const char* null_text() {
    return "null";
}

// A fresh stream keeps precision or flags set on the caller's stream from changing the digits:
// 1234567 gives 1.23457e+06.
std::string number_text(double n) {
    std::ostringstream out;
    out << n;
    return out.str();
}

void write_escaped(std::ostream& out, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    out << '"';
    // The bytes are read as unsigned: with a signed char, those from 0x80 up would be negative,
    // pass the test against 0x20 and index kHex below its start.
    for (unsigned char c : text) {
        switch (c) {
            case 0x08:
                out << "\\b";
                break;
            case 0x09:
                out << "\\t";
                break;
            case 0x0A:
                out << "\\n";
                break;
            case 0x0C:
                out << "\\f";
                break;
            case 0x0D:
                out << "\\r";
                break;
            case '"':
                out << "\\\"";
                break;
            case '/':
                out << "\\/";
                break;
            case '\\':
                out << "\\\\";
                break;
            default:
                if (c < 0x20) {
                    out << "\\u00" << kHex[c >> 4] << kHex[c & 15];
                } else {
                    out << static_cast<char>(c);
                }
        }
    }
    out << '"';
}

// The surrounding quotes are part of the result, so a/b comes back as six characters and an empty
// text as two.
std::string escape(const std::string& text) {
    std::ostringstream out;
    write_escaped(out, text);
    return out.str();
}

// m_Kind decides which member is read, so each pointer is dereferenced only under its own kind.
// With comments on, a container held in a Value gets two of them, one for the Value and one from
// the container's own write.
void Value::write(std::ostream& out, const WriteFormat& format) const {
    if (format.comments != 0) write_comment(out, "Value", this);
    switch (m_Kind) {
        case ValueKind::Null:
            out << null_text();
            break;
        case ValueKind::Boolean:
            out << bool_text(m_Bool);
            break;
        case ValueKind::Number:
            out << number_text(m_Number);
            break;
        case ValueKind::String:
            write_escaped(out, *m_String);
            break;
        case ValueKind::Object:
            m_Object->write(out, format);
            break;
        case ValueKind::Array:
            m_Array->write(out, format);
            break;
        default:
            out << "undefined";
            break;
    }
}

// The layout is built from the child format, while the closing bracket returns to this array's own
// indent. In mode 1 with step 2 and indent 0, the elements 1 and 2 stand on separate lines after
// two spaces, and the bracket starts in column one.
void Array::write(std::ostream& out, const WriteFormat& format) const {
    if (format.comments != 0) write_comment(out, "Array", this);
    // Returning before the layout is used keeps an empty array on one line in every mode.
    if (m_Elements.empty()) {
        out << "[]";
        return;
    }
    const WriteFormat child = child_of(format);
    const WriteLayout layout(child);
    out << '[' << layout.line_break;
    bool first = true;
    for (const Value& element : m_Elements) {
        if (!first) out << ',' << layout.after_comma;
        first = false;
        element.write(out, child);
    }
    // The line break before the bracket is needed only in mode 1, where the elements were put on
    // lines of their own.
    if (format.mode == 1) {
        out << '\n';
        write_spaces(out, format.indent);
    }
    out << ']';
}

// Follows the same scheme as Array::write, with an escaped key before each value. Members appear
// in the iteration order of m_Members; nothing is sorted here.
void Object::write(std::ostream& out, const WriteFormat& format) const {
    if (format.comments != 0) write_comment(out, "Object", this);
    if (m_Members.empty()) {
        out << "{}";
        return;
    }
    const WriteFormat child = child_of(format);
    const WriteLayout layout(child);
    out << '{' << layout.line_break;
    bool first = true;
    for (const auto& [key, value] : m_Members) {
        if (!first) out << ',' << layout.after_comma;
        first = false;
        write_escaped(out, key);
        out << ':' << layout.after_colon;
        // The value gets the child format, so a nested container closes level with its key's line.
        value.write(out, child);
    }
    if (format.mode == 1) {
        out << '\n';
        write_spaces(out, format.indent);
    }
    out << '}';
}

void Null::write(std::ostream& out) const {
    out << null_text();
}
void Boolean::write(std::ostream& out) const {
    out << bool_text(m_Value);
}
void Number::write(std::ostream& out) const {
    out << number_text(m_Value);
}
void String::write(std::ostream& out) const {
    write_escaped(out, m_Value);
}

void Value::dump(std::ostream& out) const {
    write(out, kDumpFormat);
}
void Array::dump(std::ostream& out) const {
    write(out, kDumpFormat);
}
void Object::dump(std::ostream& out) const {
    write(out, kDumpFormat);
}
// The scalar writers take no format that could ask for a comment, so the scalar dumps write the
// address themselves.
void Null::dump(std::ostream& out) const {
    write_comment(out, "Null", this);
    write(out);
}
void Boolean::dump(std::ostream& out) const {
    write_comment(out, "Boolean", this);
    write(out);
}
void Number::dump(std::ostream& out) const {
    write_comment(out, "Number", this);
    write(out);
}
void String::dump(std::ostream& out) const {
    write_comment(out, "String", this);
    write(out);
}
void Value::dump() const {
    dump(std::cerr);
}
void Array::dump() const {
    dump(std::cerr);
}
void Object::dump() const {
    dump(std::cerr);
}
void Null::dump() const {
    dump(std::cerr);
}
void Boolean::dump() const {
    dump(std::cerr);
}
void Number::dump() const {
    dump(std::cerr);
}
void String::dump() const {
    dump(std::cerr);
}

// No format is passed, so the layout is the default that the class declaration supplies.
std::ostream& operator<<(std::ostream& out, const Value& v) {
    v.write(out);
    return out;
}
std::ostream& operator<<(std::ostream& out, const Array& a) {
    a.write(out);
    return out;
}
std::ostream& operator<<(std::ostream& out, const Object& o) {
    o.write(out);
    return out;
}
std::ostream& operator<<(std::ostream& out, const Null& n) {
    n.write(out);
    return out;
}
std::ostream& operator<<(std::ostream& out, const Boolean& b) {
    b.write(out);
    return out;
}
std::ostream& operator<<(std::ostream& out, const Number& n) {
    n.write(out);
    return out;
}
std::ostream& operator<<(std::ostream& out, const String& s) {
    s.write(out);
    return out;
}

namespace {
// Goes through operator<<, so to_string gives the same text as streaming the item.
template <typename T>
std::string collect(const T& item) {
    std::ostringstream out;
    out << item;
    return out.str();
}
}  // namespace

std::string to_string(const Value& v) {
    return collect(v);
}
std::string to_string(const Null& n) {
    return collect(n);
}
std::string to_string(const Boolean& b) {
    return collect(b);
}
std::string to_string(const Number& n) {
    return collect(n);
}
std::string to_string(const String& s) {
    return collect(s);
}

}  // namespace prj::json
