// Character streams over a caller-owned, fixed-size buffer, in the manner of snprintf.
//
// A buffer of size n > 0 has n - 1 usable characters (the last byte is kept for the NUL that str
// writes); size 0 means "the NUL-terminated text already there". Output never grows the buffer: the
// first character that does not fit is refused and the stream enters its failure state, keeping
// what fitted. What was written can be read back. Buffers made over constant text are never
// written to. The streams own no memory.
#pragma once

#include <istream>
#include <ostream>
#include <streambuf>

namespace prj {

class snstreambuf : public std::streambuf {
public:
    // Input only: the usable characters from text are readable.
    snstreambuf(char* text, std::streamsize size);
    snstreambuf(const char* text, std::streamsize size);
    // Input and output: what lies before put_start is readable, writes go from put_start up to the
    // end of the usable length.
    snstreambuf(char* text, std::streamsize size, char* put_start);

    // NUL-terminates at the put position and answers the buffer start; null for a constant buffer
    // or one without a put area.
    char* str();
    bool is_constant() const { return constant_; }

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    int_type pbackfail(int_type c) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streambuf* setbuf(char* buffer, std::streamsize size) override;

private:
    void setup(char* text, std::streamsize size, char* put_start);
    // Makes everything written so far readable.
    void extend_get_area();
    char* readable_end() const;

    bool constant_ = false;
};

class isnstream : public std::istream {
public:
    explicit isnstream(char* text, std::streamsize size = 0);
    explicit isnstream(const char* text, std::streamsize size = 0);
    snstreambuf* rdbuf() { return &buf_; }

private:
    snstreambuf buf_;
};

class osnstream : public std::ostream {
public:
    // With the append bit in mode, writing starts at the end of the text already in buffer.
    osnstream(char* buffer, std::streamsize size, std::ios_base::openmode mode = std::ios_base::out);
    char* str() { return buf_.str(); }
    snstreambuf* rdbuf() { return &buf_; }

private:
    snstreambuf buf_;
};

class snstream : public std::iostream {
public:
    snstream(char* buffer, std::streamsize size,
             std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out);
    char* str() { return buf_.str(); }
    snstreambuf* rdbuf() { return &buf_; }

private:
    snstreambuf buf_;
};

}  // namespace prj
