/*
 * Tests streams that read and write a caller's char array in place. A given nonzero size includes
 * the byte for the terminator, so eight bytes hold seven characters, and text that does not fit
 * sets the fail state after the fitting part is stored. Read positions are limited to the text
 * written so far.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/stream/snstream.h"

namespace {

TEST(Osnstream, WritesWithinTheUsableLength) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    prj::osnstream out(buffer, sizeof buffer);
    out << 1234;
    EXPECT_TRUE(out.good());
    EXPECT_STREQ(out.str(), "1234");

    char full[8];
    std::memset(full, '#', sizeof full);
    prj::osnstream cut(full, sizeof full);
    // Eight characters meet seven usable bytes: the newline is lost, the stream fails, and byte 7
    // gets the terminator.
    cut << 1234 << " ab\n";
    EXPECT_TRUE(cut.fail());
    EXPECT_EQ(std::string(full, 7), "1234 ab");
    EXPECT_EQ(cut.str(), full);
    EXPECT_EQ(full[7], '\0');
}

TEST(Osnstream, AppendModeStartsAfterTheExistingText) {
    char buffer[8] = "ab";
    prj::osnstream out(buffer, sizeof buffer, std::ios_base::out | std::ios_base::app);
    // Writing starts at the NUL, offset 2, so five of the six characters fit and h is refused.
    out << "cdefgh";
    EXPECT_TRUE(out.fail());
    EXPECT_STREQ(out.str(), "abcdefg");
}

TEST(Isnstream, ReadsTheUsableLength) {
    prj::isnstream constant("42");
    int value = 0;
    constant >> value;
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(constant.eof());

    char text[] = "abcd";
    std::string word;
    prj::isnstream bounded(text, 4);
    bounded >> word;
    EXPECT_EQ(word, "abc");
    // A size of 0 means up to the terminator, where 4 gave three characters.
    prj::isnstream whole(text, 0);
    whole >> word;
    EXPECT_EQ(word, "abcd");
}

TEST(Isnstream, PutBackWritesOnlyIntoNonConstantText) {
    prj::isnstream constant("xy");
    EXPECT_EQ(constant.get(), 'x');
    EXPECT_FALSE(constant.rdbuf()->sputbackc('z') == 'z');
    EXPECT_EQ(constant.rdbuf()->sputbackc('x'), 'x');  // the same character may always go back
    EXPECT_EQ(constant.rdbuf()->sputbackc('w'), std::char_traits<char>::eof());  // at the start

    char text[] = "xy";
    prj::isnstream writable(text);
    EXPECT_EQ(writable.get(), 'x');
    EXPECT_EQ(writable.rdbuf()->sputbackc('z'), 'z');
    EXPECT_STREQ(text, "zy");
    EXPECT_EQ(writable.get(), 'z');
}

TEST(Snstream, ReadsBackWhatWasWritten) {
    char buffer[16] = {};
    prj::snstream io(buffer, sizeof buffer);
    io << "hello " << 7;
    std::string word;
    int number = 0;
    io >> word >> number;
    EXPECT_EQ(word, "hello");
    EXPECT_EQ(number, 7);
    EXPECT_STREQ(io.str(), "hello 7");
}

TEST(Snstream, SeeksStayWithinTheText) {
    char buffer[16] = {};
    prj::snstream io(buffer, sizeof buffer);
    io << "abcdef";
    io.seekg(2);
    EXPECT_EQ(io.get(), 'c');
    io.seekg(-1, std::ios_base::end);
    EXPECT_EQ(io.get(), 'f');
    io.clear();
    io.seekg(7);  // beyond the readable text
    EXPECT_TRUE(io.fail());
    io.clear();
    // The failed seek left the position after f, at 6. clear() comes first because tellg() gives
    // -1 on a failed stream.
    EXPECT_EQ(io.tellg(), 6);

    io.seekp(1);
    io << 'B';
    // str() ends the text at the put position, now 2, so cdef no longer shows.
    EXPECT_STREQ(io.str(), "aB");
    io.seekp(16);  // beyond the put area
    EXPECT_TRUE(io.fail());

    prj::snstreambuf* buf = io.rdbuf();
    // One offset for both directions at once is refused.
    EXPECT_EQ(buf->pubseekoff(0, std::ios_base::beg, std::ios_base::in | std::ios_base::out),
              std::streampos(std::streamoff(-1)));
    EXPECT_EQ(buf->pubsetbuf(nullptr, 0), buf);
}

TEST(Snstream, ConstantBufferHasNoPutArea) {
    prj::isnstream constant("text");
    EXPECT_EQ(constant.rdbuf()->str(), nullptr);
    EXPECT_TRUE(constant.rdbuf()->is_constant());
}

}  // namespace
