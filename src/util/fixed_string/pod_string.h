// Fixed-capacity string stored inline in an N-byte array; trivially copyable, never allocates.
// The length is the number of bytes before the first NUL, or N when there is none, so a string
// whose Capacity equals N carries no terminator when full. ZeroFill selects what an assignment
// writes after the text: zeros to the end of the array instead of a single NUL.
#pragma once

#include <cstddef>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>

namespace prj {

template <std::size_t N, std::size_t Capacity, bool ZeroFill = false>
class PodStringOnArray {
    static_assert(Capacity == N || Capacity + 1 == N, "capacity is N or N - 1");

public:
    char m_Text[N];

    void assign(const char* text) {
        if (text == m_Text) return;
        set_text(text, std::strlen(text));
    }
    void assign(const char* text, std::size_t n) {
        const void* nul = std::memchr(text, 0, n);
        set_text(text, nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : n);
    }
    template <std::size_t M, std::size_t C, bool Z>
    void assign(const PodStringOnArray<M, C, Z>& other) {
        if (static_cast<const void*>(other.m_Text) == static_cast<const void*>(m_Text)) return;
        set_text(other.m_Text, other.length());
    }
    template <std::size_t M, std::size_t C, bool Z>
    void assign(const PodStringOnArray<M, C, Z>& other, std::size_t pos, std::size_t n) {
        const std::size_t other_length = other.length();
        if (pos >= other_length) throw std::out_of_range("PodStringOnArray::assign");
        std::size_t count = other_length - pos;
        if (n < count) count = n;
        if (Capacity < count) count = Capacity;
        std::memmove(m_Text, other.m_Text + pos, count);
        if (count < N) m_Text[count] = '\0';
    }

    template <std::size_t M, std::size_t C, bool Z>
    void append(const PodStringOnArray<M, C, Z>& other) {
        const std::size_t used = length();
        if (used >= N) return;
        std::size_t count = other.length();
        if (Capacity - used < count) count = Capacity - used;
        std::memmove(m_Text + used, other.m_Text, count);
        if (used + count < N) m_Text[used + count] = '\0';
    }

    std::size_t length() const {
        const void* nul = std::memchr(m_Text, 0, N);
        return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - m_Text) : N;
    }
    bool empty() const { return m_Text[0] == '\0'; }

    int compare(const char* text, std::size_t n) const {
        const std::size_t own = length();
        const int result = std::memcmp(m_Text, text, own < n ? own : n);
        if (result != 0) return result < 0 ? -1 : 1;
        if (own == n) return 0;
        return own < n ? -1 : 1;
    }
    int compare(const char* text) const { return compare(text, std::strlen(text)); }
    int compare(const std::string& text) const { return compare(text.data(), text.size()); }

    bool operator==(const char* text) const { return compare(text) == 0; }
    bool operator==(const std::string& text) const { return compare(text) == 0; }
    bool operator<(const char* text) const { return compare(text) < 0; }

    friend std::ostream& operator<<(std::ostream& out, const PodStringOnArray& s) {
        return out.write(s.m_Text, static_cast<std::streamsize>(s.length()));
    }

private:
    void set_text(const char* text, std::size_t source_length) {
        const std::size_t count = source_length < Capacity ? source_length : Capacity;
        std::memmove(m_Text, text, count);
        if constexpr (ZeroFill) {
            std::memset(m_Text + count, 0, N - count);
        } else {
            if (count < N) m_Text[count] = '\0';
        }
    }
};

}  // namespace prj
