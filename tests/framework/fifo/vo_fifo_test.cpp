/*
 * Drives a VoFIFO byte ring over small caller-owned buffers and checks the byte counts it returns,
 * the stored and free totals and the order of the bytes. Two helpers pass strings in and out, so a
 * short transfer shows up as a shorter string. The cases cover an exact fill, a wrap past the
 * buffer end, a table of mixed steps whose state carries over, and null pointers.
 */
#include "framework/fifo/vo_fifo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ReadString(VoFIFO& fifo, uint32_t count) {
    std::string out(count, '\0');
    // Read may deliver fewer bytes than asked, so the string is cut to the returned count; an
    // empty ring gives "".
    out.resize(fifo.Read(out.data(), count));
    return out;
}

uint32_t WriteString(VoFIFO& fifo, const std::string& text) {
    return fifo.Write(text.data(), static_cast<uint32_t>(text.size()));
}

TEST(VoFIFO, FillsExactlyAndRefusesFurtherWrites) {
    char buffer[8];
    VoFIFO fifo(buffer, sizeof buffer);
    EXPECT_EQ(fifo.GetFlags(), 0u);
    EXPECT_EQ(fifo.GetCount(), 0u);
    EXPECT_EQ(fifo.GetFreeSpace(), 8u);
    EXPECT_EQ(WriteString(fifo, "01234567"), 8u);
    EXPECT_EQ(fifo.GetCount(), 8u);
    EXPECT_EQ(fifo.GetFreeSpace(), 0u);
    EXPECT_EQ(WriteString(fifo, "x"), 0u);
    EXPECT_EQ(ReadString(fifo, 20), "01234567");
    EXPECT_EQ(fifo.GetCount(), 0u);
    EXPECT_EQ(ReadString(fifo, 1), "");
    EXPECT_EQ(fifo.GetTotalRead(), 8u);
}

TEST(VoFIFO, WrapsAroundInTheOrderWritten) {
    char buffer[8];
    VoFIFO fifo(buffer, sizeof buffer);
    ASSERT_EQ(WriteString(fifo, "ABCDEF"), 6u);
    // Leaves EF at indexes 4 and 5, so six bytes are free: 6 and 7, then 0 to 3.
    ASSERT_EQ(ReadString(fifo, 4), "ABCD");
    // Two pieces: GH up to the end of the buffer, then IJKL from its start, M does not fit.
    EXPECT_EQ(WriteString(fifo, "GHIJKLM"), 6u);
    EXPECT_EQ(fifo.GetCount(), 8u);
    EXPECT_EQ(ReadString(fifo, 3), "EFG");
    EXPECT_EQ(ReadString(fifo, 100), "HIJKL") << "the read passes the wrap point";
    EXPECT_EQ(fifo.GetCount(), 0u);
    // Counts both reads across the wrap: 4 + 3 + 5 = 12.
    EXPECT_EQ(fifo.GetTotalRead(), 12u);
}

TEST(VoFIFO, CountsFollowEachStep) {
    struct Step {
        bool write;
        uint32_t count;
        uint32_t result;
        uint32_t stored;
    };
    // clang-format off
    const Step steps[] = {
        {false, 3, 0, 0},  // empty
        {true, 0, 0, 0},   // nothing written keeps it empty
        {true, 3, 3, 3},
        {true, 2, 2, 5},
        {false, 4, 4, 1},
        {true, 4, 4, 5},   // the write index wraps
        {true, 2, 0, 5},   // read and write index both 4: full
        {false, 1, 1, 4},
        {true, 1, 1, 5},
        {false, 5, 5, 0},  // the read passes the wrap point
        {true, 5, 5, 5},
    };
    // clang-format on
    char buffer[5];
    // Larger than the biggest step count of 5; only counts are checked here, not contents.
    char scratch[8] = {};
    VoFIFO fifo(buffer, sizeof buffer);
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        uint32_t result = s.write ? fifo.Write(scratch, s.count) : fifo.Read(scratch, s.count);
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(fifo.GetCount(), s.stored);
        EXPECT_EQ(fifo.GetFreeSpace(), 5 - s.stored);
    }
}

TEST(VoFIFO, NullBufferOrDataTransfersNothing) {
    // The given size of 16 must not appear as free space when there is no memory behind it.
    VoFIFO none(nullptr, 16);
    EXPECT_EQ(none.GetFlags(), VO_FLAG_FAILED);
    EXPECT_EQ(WriteString(none, "abc"), 0u);
    EXPECT_EQ(none.GetCount(), 0u);
    EXPECT_EQ(none.GetFreeSpace(), 0u);

    char buffer[4];
    VoFIFO fifo(buffer, sizeof buffer);
    EXPECT_EQ(fifo.Write(nullptr, 3), 0u);
    EXPECT_EQ(fifo.GetCount(), 0u);
    ASSERT_EQ(WriteString(fifo, "ab"), 2u);
    // A refused read must also leave the two stored bytes in place.
    EXPECT_EQ(fifo.Read(nullptr, 2), 0u);
    EXPECT_EQ(fifo.GetCount(), 2u);
}

}  // namespace
