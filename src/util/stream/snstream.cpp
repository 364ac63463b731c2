/*
 * Moves characters between a stream and a fixed buffer through the get and put pointers of
 * std::streambuf. setup lays out the areas: without a put start there is no put area, and with
 * one, reading begins at the buffer start and writing at the put start. Writes move only pptr, so
 * new text becomes readable once extend_get_area raises egptr to it, as underflow does when it
 * runs out. Each stream class holds one snstreambuf and hands it to its base.
 */
#include "util/stream/snstream.h"

#include <cstring>

namespace prj {

namespace {

using traits = std::char_traits<char>;

std::streamsize usable_length(const char* text, std::streamsize size) {
    return size > 0 ? size - 1 : static_cast<std::streamsize>(std::strlen(text));
}

// With size 8 and "abc" in the buffer, appending starts at offset 3. With no NUL among the first 7
// characters it starts at 7, and there is no room left to write.
char* put_start_for(char* buffer, std::streamsize size, std::ios_base::openmode mode) {
    if ((mode & std::ios_base::app) == 0) return buffer;
    // The existing text ends at its NUL, but never beyond the usable length.
    const std::streamsize limit = usable_length(buffer, size);
    const void* nul = std::memchr(buffer, '\0', static_cast<std::size_t>(limit));
    return nul != nullptr ? static_cast<char*>(const_cast<void*>(nul)) : buffer + limit;
}

const std::streambuf::pos_type kBadPosition = std::streambuf::pos_type(std::streambuf::off_type(-1));

}  // namespace

snstreambuf::snstreambuf(char* text, std::streamsize size) {
    setup(text, size, nullptr);
}

snstreambuf::snstreambuf(const char* text, std::streamsize size) : constant_(true) {
    // No put area is set, and constant_ makes pbackfail and str refuse to write, so the text stays
    // untouched despite the cast.
    setup(const_cast<char*>(text), size, nullptr);
}

snstreambuf::snstreambuf(char* text, std::streamsize size, char* put_start) {
    setup(text, size, put_start);
}

void snstreambuf::setup(char* text, std::streamsize size, char* put_start) {
    char* end = text + usable_length(text, size);
    if (put_start == nullptr) {
        setg(text, text, end);
        return;
    }
    setg(text, text, put_start);
    setp(put_start, end);
}

char* snstreambuf::readable_end() const {
    return (pptr() != nullptr && pptr() > egptr()) ? pptr() : egptr();
}

void snstreambuf::extend_get_area() {
    if (eback() != nullptr && pptr() != nullptr && pptr() > egptr()) setg(eback(), gptr(), pptr());
}

char* snstreambuf::str() {
    // pptr never passes epptr, which lies on the reserved last byte or, for size 0, on the NUL
    // that was already there, so the terminator has a place even in a full buffer.
    if (constant_ || pbase() == nullptr) return nullptr;
    *pptr() = '\0';
    return eback();
}

snstreambuf::int_type snstreambuf::overflow(int_type c) {
    // An eof argument means there is nothing to store, which counts as success. A real character
    // gets here when the put area is full or absent.
    if (traits::eq_int_type(c, traits::eof())) return traits::not_eof(c);
    return traits::eof();  // the buffer never grows
}

snstreambuf::int_type snstreambuf::underflow() {
    if (gptr() == nullptr) return traits::eof();
    if (gptr() >= egptr()) extend_get_area();
    return gptr() < egptr() ? traits::to_int_type(*gptr()) : traits::eof();
}

// Stepping back over the same character needs no write, so it works on constant text too. A
// different character is stored in the buffer, and only if that isn't constant.
snstreambuf::int_type snstreambuf::pbackfail(int_type c) {
    if (gptr() == nullptr || gptr() == eback()) return traits::eof();
    const bool is_eof = traits::eq_int_type(c, traits::eof());
    if (is_eof || traits::eq(traits::to_char_type(c), gptr()[-1])) {
        gbump(-1);
        return traits::not_eof(c);
    }
    if (constant_) return traits::eof();
    gbump(-1);
    *gptr() = traits::to_char_type(c);
    return c;
}

snstreambuf::pos_type snstreambuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                           std::ios_base::openmode which) {
    const bool in = (which & std::ios_base::in) != 0;
    const bool out = (which & std::ios_base::out) != 0;
    char* base = eback();
    if (base == nullptr) return kBadPosition;

    off_type current = 0;
    off_type limit = 0;
    if ((in && out && direction == std::ios_base::end) || (in && !out)) {
        extend_get_area();
        current = gptr() - base;
        limit = egptr() - base;
    } else if (out && !in && pptr() != nullptr) {
        current = pptr() - base;
        limit = epptr() - base;
    } else {
        return kBadPosition;
    }

    off_type origin = 0;
    if (direction == std::ios_base::cur) {
        origin = current;
    } else if (direction == std::ios_base::end) {
        // The end is that of the text, not of the buffer: with "abc" written into 8 bytes, an
        // offset of -1 from the end gives 2.
        origin = readable_end() - base;
    }
    const off_type target = origin + offset;
    if (target < 0 || target > limit) return kBadPosition;
    return seekpos(pos_type(target), std::ios_base::in | std::ios_base::out);
}

snstreambuf::pos_type snstreambuf::seekpos(pos_type position, std::ios_base::openmode which) {
    const off_type target = off_type(position);
    char* base = eback();
    bool moved = false;
    if ((which & std::ios_base::in) != 0 && base != nullptr) {
        extend_get_area();
        if (target >= 0 && target <= egptr() - base) {
            setg(base, base + target, egptr());
            moved = true;
        }
    }
    if ((which & std::ios_base::out) != 0 && pbase() != nullptr) {
        if (target >= 0 && target <= epptr() - base) {
            char* end = epptr();
            // A put position before the original put start moves the start with it.
            char* start = base + target < pbase() ? base + target : pbase();
            const off_type from_start = (base + target) - start;
            // setp puts pptr back at the start, so pbump has to follow it. With a put start at 3,
            // a seek to 1 moves the start to 1 and bumps by 0; a seek to 5 keeps 3 and bumps by 2.
            setp(start, end);
            pbump(static_cast<int>(from_start));
            moved = true;
        }
    }
    return moved ? position : kBadPosition;
}

std::streambuf* snstreambuf::setbuf(char*, std::streamsize) {
    return this;
}

isnstream::isnstream(char* text, std::streamsize size) : std::istream(nullptr), buf_(text, size) {
    // The base is built before buf_, so it starts with a null buffer and gets the real one here,
    // which also clears the error state the null had set. The name is qualified because the
    // class's own rdbuf hides the inherited one.
    std::istream::rdbuf(&buf_);
}

isnstream::isnstream(const char* text, std::streamsize size) : std::istream(nullptr), buf_(text, size) {
    std::istream::rdbuf(&buf_);
}

osnstream::osnstream(char* buffer, std::streamsize size, std::ios_base::openmode mode)
    : std::ostream(nullptr), buf_(buffer, size, put_start_for(buffer, size, mode)) {
    std::ostream::rdbuf(&buf_);
}

snstream::snstream(char* buffer, std::streamsize size, std::ios_base::openmode mode)
    : std::iostream(nullptr), buf_(buffer, size, put_start_for(buffer, size, mode)) {
    std::iostream::rdbuf(&buf_);
}

}  // namespace prj
