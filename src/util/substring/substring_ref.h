// Non-owning view of a run of characters owned elsewhere: two pointers, copied by value.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>

#include "util/string/string_util.h"

namespace prj {

template <typename CharT>
class basic_substring_ref {
public:
    using size_type = std::size_t;
    using const_pointer = const CharT*;

    basic_substring_ref() = default;
    basic_substring_ref(const_pointer begin, const_pointer end) : m_Begin(begin), m_End(end) {}
    basic_substring_ref(const_pointer text, size_type length) : m_Begin(text), m_End(text + length) {}
    basic_substring_ref(const_pointer text)
        : m_Begin(text), m_End(text + std::char_traits<CharT>::length(text)) {}
    basic_substring_ref(const basic_substring_ref& other, size_type pos, size_type n) {
        if (pos > other.size()) {
            throw std::out_of_range(
                "prj::basic_substring_ref::basic_substring_ref(const basic_substring_ref&, size_type, "
                "size_type)");
        }
        m_Begin = other.m_Begin + pos;
        m_End = m_Begin + (n < other.size() - pos ? n : other.size() - pos);
    }

    const_pointer begin() const { return m_Begin; }
    const_pointer end() const { return m_End; }
    size_type size() const { return static_cast<size_type>(m_End - m_Begin); }
    bool empty() const { return m_Begin == m_End; }
    bool contains(const_pointer p) const { return m_Begin <= p && p < m_End; }

    void remove_prefix(size_type n) { m_Begin = n < size() ? m_Begin + n : m_End; }

    // Each search answers end() when nothing is found.
    const_pointer find(CharT c) const {
        for (const_pointer p = m_Begin; p != m_End; ++p) {
            if (*p == c) return p;
        }
        return m_End;
    }
    const_pointer find_first_of(basic_substring_ref set) const {
        for (const_pointer p = m_Begin; p != m_End; ++p) {
            if (set.find(*p) != set.end()) return p;
        }
        return m_End;
    }
    const_pointer find_first_not_of(basic_substring_ref set) const {
        for (const_pointer p = m_Begin; p != m_End; ++p) {
            if (set.find(*p) == set.end()) return p;
        }
        return m_End;
    }

    int compare(basic_substring_ref other) const {
        return compare_range(m_Begin, static_cast<uint32_t>(size()), other.m_Begin,
                             static_cast<uint32_t>(other.size()));
    }
    int compare(const_pointer text) const { return compare(basic_substring_ref(text)); }

    friend bool operator==(basic_substring_ref a, basic_substring_ref b) { return a.compare(b) == 0; }
    friend bool operator<(basic_substring_ref a, basic_substring_ref b) { return a.compare(b) < 0; }

    std::basic_string<CharT> str() const { return std::basic_string<CharT>(m_Begin, m_End); }

private:
    const_pointer m_Begin = nullptr;
    const_pointer m_End = nullptr;
};

using substring_ref = basic_substring_ref<char>;

inline std::ostream& operator<<(std::ostream& out, substring_ref view) {
    return out.write(view.begin(), static_cast<std::streamsize>(view.size()));
}

// The characters before the first LF (without a CR just before it); source continues after the
// LF. Without an LF the whole source is answered and source is left empty at its end.
substring_ref take_line(substring_ref& source);
// The characters before the first "." (or all of them); source continues after that "." and is
// empty when none remains.
substring_ref take_dotted_segment(substring_ref& source);

}  // namespace prj
