// Layout settings of the JSON writers.
#pragma once

#include <cstdint>
#include <string>

namespace prj::json {

struct WriteFormat {
    int32_t mode = 0;      // 0 one line with spaces, 1 indented, 2 compact
    int32_t comments = 0;  // debug comments naming each node's class and address
    int32_t step = 0;      // indentation added per level
    int32_t indent = 0;    // indentation of the current level

    WriteFormat() = default;
    explicit WriteFormat(int32_t m) : mode(m), step(2) {}
    WriteFormat(int32_t m, bool with_comments) : mode(m), comments(with_comments ? 1 : 0), step(2) {}
    WriteFormat(int32_t m, bool with_comments, int32_t s, int32_t i)
        : mode(m), comments(with_comments ? 1 : 0), step(s), indent(i) {}
};

// Separators one container level writes.
struct WriteLayout {
    std::string line_break;  // after the opening bracket
    std::string after_comma;
    std::string after_colon;
    explicit WriteLayout(const WriteFormat& format);
};

}  // namespace prj::json
