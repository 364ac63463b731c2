/*
 * Tokenizes, joins, replaces, trims, converts and hashes text. The functions share no state; those
 * that answer a std::string build a new one and leave the input alone. The number parsers take
 * their digits from the C library and then clamp to 32 bits, and the std::string overloads forward
 * to the pointer forms.
 */
#include "util/string/string_util.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace prj {

namespace {

constexpr char kDecorationMarker[] = "__DIVSKN";

std::string change_case(const std::string& text, bool upper) {
    std::string result = text;
    for (char& c : result) {
        // The case functions are undefined for negative values other than EOF, so the byte is made
        // unsigned first.
        const int byte = static_cast<unsigned char>(c);
        c = static_cast<char>(upper ? std::toupper(byte) : std::tolower(byte));
    }
    return result;
}

bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

void StringList::assign(const std::string& text, const std::string& delimiters) {
    clear();
    std::string::size_type pos = 0;
    while ((pos = text.find_first_not_of(delimiters, pos)) != std::string::npos) {
        const std::string::size_type stop = text.find_first_of(delimiters, pos);
        push_back(text.substr(pos, stop == std::string::npos ? std::string::npos : stop - pos));
        if (stop == std::string::npos) break;
        // Resumes on the delimiter itself, which the next find_first_not_of skips along with any
        // that follow. With "a,,b" and "," the tokens start at 0 and 3.
        pos = stop;
    }
}

std::string join(const std::vector<std::string>& list, const std::string& separator) {
    std::string result;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i != 0) result += separator;
        result += list[i];
    }
    return result;
}

std::string replace_all(const std::string& text, const std::string& pattern, const std::string& replacement) {
    // An empty pattern would match at the same place forever, because from would never advance.
    if (pattern.empty()) return text;
    std::string result;
    std::string::size_type from = 0;
    std::string::size_type hit;
    while ((hit = text.find(pattern, from)) != std::string::npos) {
        result.append(text, from, hit - from);
        result += replacement;
        // Continues after the matched text: "aaa" with "aa" replaced by "b" gives "ba".
        from = hit + pattern.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string trim(const std::string& text) {
    std::string::size_type begin = 0;
    std::string::size_type end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    // For a text of nothing but spaces begin has reached the end, where substr still accepts the
    // position and gives an empty string.
    return text.substr(begin, end - begin);
}

std::string to_lower(const std::string& text) {
    return change_case(text, false);
}
std::string to_upper(const std::string& text) {
    return change_case(text, true);
}

int32_t to_long(const char* text, int base) {
    // Values beyond 64 bits come back as the long long limits, so the clamps below catch them too.
    const long long value = std::strtoll(text, nullptr, base);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t to_long(const std::string& text, int base) {
    return to_long(text.c_str(), base);
}

uint32_t to_ulong(const char* text, int base) {
    // The magnitude is parsed on its own so that overflow clamps at 32 bits before the sign applies.
    const char* p = text;
    while (is_space(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // strtoull would accept spaces and a sign of its own here, so "--5" and "- 5" are turned away
    // as having no digits.
    if (*p == '-' || *p == '+' || is_space(*p)) return 0;
    const unsigned long long magnitude = std::strtoull(p, nullptr, base);
    if (magnitude > UINT32_MAX) return UINT32_MAX;
    const uint32_t value = static_cast<uint32_t>(magnitude);
    // Unsigned negation wraps: "-5" gives 4294967291.
    return negative ? 0u - value : value;
}

uint32_t to_ulong(const std::string& text, int base) {
    return to_ulong(text.c_str(), base);
}

double to_double(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}
float to_float(const std::string& text) {
    return static_cast<float>(to_double(text));
}

uint32_t hash_string(const char* text) {
    uint32_t hash = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // The signed char step gives the same hash whether plain char is signed or not: byte 0xFF
        // always adds -1. "ab" gives 97 * 5 + 98 = 583.
        hash = hash * 5 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return hash;
}

std::string cut_decorated_name(const std::string& text) {
    std::string result = text;
    cut_decorated_name(&result);
    return result;
}

void cut_decorated_name(std::string* text) {
    // The marker must be looked for first, because it begins with "__" itself and the general rule
    // would cut it off.
    const std::string::size_type marker = text->find(kDecorationMarker);
    if (marker != std::string::npos) {
        // sizeof counts the terminating NUL, hence the - 1 to keep exactly the marker.
        text->erase(marker + sizeof(kDecorationMarker) - 1);
        return;
    }
    const std::string::size_type underscores = text->find("__");
    if (underscores != std::string::npos) text->erase(underscores);
}

}  // namespace prj
