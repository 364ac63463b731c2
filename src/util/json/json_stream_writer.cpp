/*
 * Emits JSON to a stream as the calls arrive, keeping no document in memory. One state word tells
 * which call is legal next and whether the open container already holds something; a stack keeps
 * the parent's word while a nested container is open. Scalars pass through place(), brackets
 * through begin() and end(), and these check the state before writing. The outermost value must be
 * an object or array, and once it closes only comments are accepted.
 */
#include "util/json/json_stream_writer.h"

#include <ostream>

#include "util/json/json_value.h"
#include "util/json/json_writer.h"

namespace prj::json {

namespace {

// The state word: the state in the low 7 bits, the has-content flag above them.
enum : uint32_t {
    kTop = 0,
    kComplete = 1,
    kInObject = 2,
    kAfterKey = 3,
    kInArray = 4,
    kStateMask = 0x7F,
    // Sits outside kStateMask, so the state can change while the flag that decides on the next
    // comma survives.
    kHasContent = 0x80,
};

}  // namespace

struct StreamWriter::State {
    std::ostream& out;
    uint32_t word = kTop;
    std::deque<uint32_t> stack;
    // A private copy, because indent grows and shrinks with the nesting depth.
    WriteFormat format;

    State(std::ostream& o, const WriteFormat& f) : out(o), format(f) {}
    uint32_t state() const { return word & kStateMask; }
    void line_break() {
        if (format.mode != 1) return;
        out << '\n';
        for (int32_t i = 0; i < format.indent; ++i) out << ' ';
    }
};

StreamWriter::StreamWriter(std::ostream& out) : m_State(std::make_unique<State>(out, WriteFormat())) {}
StreamWriter::StreamWriter(std::ostream& out, const WriteFormat& format)
    : m_State(std::make_unique<State>(out, format)) {}
StreamWriter::~StreamWriter() = default;

void StreamWriter::separate_element() {
    State& s = *m_State;
    if ((s.word & kHasContent) != 0) {
        s.out << ',';
        if (s.format.mode != 2) s.out << ' ';
    }
    s.line_break();
}

// Writes text verbatim, so callers pass finished JSON. Outside an array a value is legal only
// straight after key().
void StreamWriter::place(const std::string& text) {
    State& s = *m_State;
    if (s.state() == kInArray) {
        separate_element();
        s.out << text;
    } else if (s.state() == kAfterKey) {
        s.out << text;
        s.word = (s.word & ~kStateMask) | kInObject;
    } else {
        throw Exception("Invalid placed value.");
    }
    s.word |= kHasContent;
}

StreamWriter& StreamWriter::key(const std::string& k) {
    State& s = *m_State;
    if (s.state() != kInObject) throw Exception("Invalid placed key.");
    if ((s.word & kHasContent) != 0) s.out << ',';
    s.line_break();
    write_escaped(s.out, k);
    s.out << ':';
    if (s.format.mode != 2) s.out << ' ';
    s.word = (s.word & ~kStateMask) | kAfterKey;
    return *this;
}

void StreamWriter::begin(char bracket, const char* refusal) {
    State& s = *m_State;
    const uint32_t state = s.state();
    if (state != kTop && state != kAfterKey && state != kInArray) throw Exception(refusal);
    // Twenty containers may be open at once; the twenty-first is refused before anything is
    // written.
    if (s.stack.size() >= kMaxOpen) throw Exception("Nest too deep.");
    if (state == kInArray) separate_element();
    uint32_t saved = kTop;
    // The parent's word is saved as it must read after the close: the new container counts as the
    // key's value, so the next key() writes a comma first.
    if (state == kAfterKey) saved = kInObject | kHasContent;
    if (state == kInArray) saved = kInArray | kHasContent;
    s.stack.push_back(saved);
    s.word = bracket == '{' ? kInObject : kInArray;
    s.format.indent += s.format.step;
    s.out << bracket;
}

void StreamWriter::end(char bracket, uint32_t wanted_state, const char* refusal) {
    State& s = *m_State;
    if (s.state() != wanted_state) throw Exception(refusal);
    // The parent's state and depth come back before the line break, so the closing bracket is
    // indented like the parent's contents.
    s.word = s.stack.back();
    s.stack.pop_back();
    s.format.indent -= s.format.step;
    s.line_break();
    s.out << bracket;
    if (s.state() == kTop) s.word = kComplete;
}

StreamWriter& StreamWriter::begin_object() {
    begin('{', "Syntax error object.");
    return *this;
}
StreamWriter& StreamWriter::begin_array() {
    begin('[', "Syntax error array.");
    return *this;
}
StreamWriter& StreamWriter::end_object() {
    end('}', kInObject, "Mismatch end object.");
    return *this;
}
StreamWriter& StreamWriter::end_array() {
    end(']', kInArray, "Mismatch end array.");
    return *this;
}

StreamWriter& StreamWriter::value(const std::string& text) {
    place(escape(text));
    return *this;
}
// Without this overload a string literal would pick value(bool), as pointer to bool is a built-in
// conversion.
StreamWriter& StreamWriter::value(const char* text) {
    return value(std::string(text));
}
StreamWriter& StreamWriter::value(double number) {
    place(number_text(number));
    return *this;
}
StreamWriter& StreamWriter::value(bool b) {
    place(bool_text(b));
    return *this;
}
StreamWriter& StreamWriter::null_value() {
    place(null_text());
    return *this;
}

StreamWriter& StreamWriter::comment(const std::string& text) {
    m_State->out << "/* " << text << " */";
    return *this;
}

}  // namespace prj::json
