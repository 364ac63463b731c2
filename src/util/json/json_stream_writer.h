// Writes JSON text piece by piece. A stack of open containers supplies separators and line
// breaks; a call that would make the text invalid throws Exception and changes nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>

#include "util/json/json_format.h"

namespace prj::json {

class StreamWriter {
public:
    static constexpr std::size_t kMaxOpen = 20;

    explicit StreamWriter(std::ostream& out);
    StreamWriter(std::ostream& out, const WriteFormat& format);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    StreamWriter& begin_object();
    StreamWriter& end_object();
    StreamWriter& begin_array();
    StreamWriter& end_array();
    StreamWriter& key(const std::string& k);
    StreamWriter& value(const std::string& text);
    StreamWriter& value(const char* text);
    StreamWriter& value(double number);
    StreamWriter& value(bool b);
    StreamWriter& null_value();
    // "/* text */" at once, in any state.
    StreamWriter& comment(const std::string& text);

private:
    struct State;
    void place(const std::string& text);
    void separate_element();
    void begin(char bracket, const char* refusal);
    void end(char bracket, uint32_t wanted_state, const char* refusal);

    std::unique_ptr<State> m_State;
};

}  // namespace prj::json
