/*
 * Tests one-shot gzip compression and decompression, header and trailer reading, and the streaming
 * inflater, using members made from generated text and headers built by hand. In the one-shot
 * calls the length argument carries the capacity in and the result size out, and keeps its value
 * on failure. The inflater goes from Fresh through begin to Active, and feed moves it to Ended on
 * completion, on an error or when the output is full. Because feed returns Z_OK both for a
 * finished member and for a full buffer, the tests read last_result and total_out as well.
 */
#include "util/gzip/gzip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Text that deflate cannot shrink much, so its member spans several 8192-byte pieces.
Bytes NoisyText(size_t size) {
    Bytes data(size);
    // The fixed seed gives the same bytes on every run, so sizes and results are repeatable. Each
    // byte is one of 40 characters, which carries about 5.3 bits, so 100000 bytes pack to roughly
    // two thirds of that, well above the three 8192-byte pieces a later test requires.
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 214013u + 2531011u;
        b = static_cast<uint8_t>('A' + ((x >> 16) % 40));
    }
    return data;
}

// The spare room covers the gzip header and trailer plus the slight growth of data that does not
// shrink; for empty input the buffer is still 64 bytes. The call replaces len with the packed
// size, and the resize drops the unused tail so that the trailer is the last eight bytes of the
// result.
Bytes Compress(const Bytes& plain) {
    Bytes out(plain.size() + plain.size() / 8 + 64);
    uint32_t len = static_cast<uint32_t>(out.size());
    EXPECT_EQ(prj::gzip_compress(out.data(), &len, plain.data(), static_cast<uint32_t>(plain.size())), Z_OK);
    out.resize(len);
    return out;
}

// A gzip header: the fixed ten bytes with the given flag byte, then the optional parts.
Bytes Header(uint8_t flags, const Bytes& optional = {}) {
    // The flag byte sits at index 3 and the method, 8 for deflate, at index 2. The tests overwrite
    // these positions or choose flags to steer the parser, so the order of the ten bytes matters.
    Bytes h = {0x1F, 0x8B, 8, flags, 0, 0, 0, 0, 0, 3};
    h.insert(h.end(), optional.begin(), optional.end());
    return h;
}

TEST(GzipOneShot, RoundTripsSmallBuffer) {
    const char plain[] = "foobarfoobar";
    uint8_t packed[100];
    uint32_t packed_len = sizeof(packed);
    // The explicit 12 leaves out the literal's terminating zero, which is why the original size
    // below is 12 and not 13.
    ASSERT_EQ(prj::gzip_compress(packed, &packed_len, plain, 12), Z_OK);
    EXPECT_EQ(prj::gzip_header_size(packed, packed_len), 10);
    EXPECT_EQ(prj::gzip_original_size(packed, packed_len), 12);

    char out[100] = {};
    uint32_t out_len = sizeof(out);
    ASSERT_EQ(prj::gzip_uncompress(out, &out_len, packed, packed_len), Z_OK);
    EXPECT_EQ(out_len, 12u);
    EXPECT_EQ(std::string(out, out_len), "foobarfoobar");
}

TEST(GzipOneShot, RoundTripsEmptyAndLargeInput) {
    for (size_t size : {size_t{0}, size_t{100000}}) {
        const Bytes plain = NoisyText(size);
        const Bytes packed = Compress(plain);
        EXPECT_EQ(prj::gzip_original_size(packed.data(), static_cast<uint32_t>(packed.size())),
                  static_cast<int32_t>(size));
        // The extra byte keeps the buffer non-empty for the zero-size round, and it makes the
        // capacity differ from the result, so out_len must really be updated: 1 becomes 0 and
        // 100001 becomes 100000.
        Bytes out(size + 1);
        uint32_t out_len = static_cast<uint32_t>(out.size());
        ASSERT_EQ(
            prj::GzipUncompress(out.data(), &out_len, packed.data(), static_cast<uint32_t>(packed.size())),
            Z_OK);
        ASSERT_EQ(out_len, size);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    }
}

TEST(GzipOneShot, ExactAndOneByteShortDestination) {
    const Bytes plain = NoisyText(5000);
    const Bytes packed = Compress(plain);

    // An output buffer of exactly the original size must be enough; no slack may be needed to get
    // past the trailer.
    Bytes out(plain.size());
    uint32_t out_len = static_cast<uint32_t>(out.size());
    EXPECT_EQ(prj::gzip_uncompress(out.data(), &out_len, packed.data(), static_cast<uint32_t>(packed.size())),
              Z_OK);
    EXPECT_EQ(out_len, plain.size());
    EXPECT_EQ(out, plain);

    // The vector still has 5000 bytes, but the call is told 4999. It must fail and leave 4999 in
    // out_len, so a caller cannot mistake the value for a produced length.
    out_len = static_cast<uint32_t>(plain.size() - 1);
    EXPECT_EQ(prj::gzip_uncompress(out.data(), &out_len, packed.data(), static_cast<uint32_t>(packed.size())),
              Z_BUF_ERROR);
    EXPECT_EQ(out_len, plain.size() - 1);

    // Half the known packed size is certain to be too small, so compression has to report the
    // shortage in the same way as decompression does, with the length untouched.
    Bytes small(packed.size() / 2);
    uint32_t small_len = static_cast<uint32_t>(small.size());
    EXPECT_EQ(prj::gzip_compress(small.data(), &small_len, plain.data(), static_cast<uint32_t>(plain.size())),
              Z_BUF_ERROR);
    EXPECT_EQ(small_len, small.size());
}

// An empty vector's data is null; zlib alone would refuse a null output even for an empty member.
TEST(GzipOneShot, EmptyMemberIntoAnEmptyBuffer) {
    const Bytes packed = Compress({});
    Bytes out;
    uint32_t len = 0;
    EXPECT_EQ(prj::gzip_uncompress(out.data(), &len, packed.data(), static_cast<uint32_t>(packed.size())), Z_OK);
    EXPECT_EQ(len, 0u);

    // The streaming path must accept the same null buffer of zero capacity. Constructing with a
    // buffer already begins the stream, hence Active before the first feed.
    prj::gzip_inflater inflater(out.data(), 0);
    ASSERT_EQ(inflater.state, prj::gzip_inflater::kActive);
    EXPECT_EQ(inflater.feed(packed.data(), static_cast<uint32_t>(packed.size()), true), Z_OK);
    EXPECT_EQ(inflater.last_result, Z_STREAM_END);
    EXPECT_EQ(inflater.stream.total_out, 0u);

    // A member with content still needs room.
    const Bytes text = Compress({'a'});
    EXPECT_EQ(prj::gzip_uncompress(out.data(), &len, text.data(), static_cast<uint32_t>(text.size())), Z_BUF_ERROR);
    Bytes packed_out;
    uint32_t packed_len = 0;
    // Even one input byte needs a header and trailer in the output, so a capacity of zero cannot
    // hold the result.
    EXPECT_EQ(prj::gzip_compress(packed_out.data(), &packed_len, text.data(), 1), Z_BUF_ERROR);
}

TEST(GzipOneShot, RejectsIncompleteCorruptAndForeignInput) {
    const Bytes plain = NoisyText(3000);
    const Bytes packed = Compress(plain);
    Bytes out(plain.size());
    // Every call starts again with the full capacity, since the length argument is both input and
    // output. The capacity equals the original size, so a failure below comes from the altered
    // input and not from lack of room.
    auto uncompress = [&](const Bytes& in) {
        uint32_t len = static_cast<uint32_t>(out.size());
        const int r = prj::gzip_uncompress(out.data(), &len, in.data(), static_cast<uint32_t>(in.size()));
        EXPECT_EQ(len, out.size()) << "length must stay unchanged on failure";
        return r;
    };

    // Five bytes off the end remove the four-byte size field and the last checksum byte. The
    // deflate data itself is whole, so the missing trailer alone must make the call fail.
    EXPECT_EQ(uncompress(Bytes(packed.begin(), packed.end() - 5)), Z_BUF_ERROR);

    Bytes bad_crc = packed;
    // The trailer is eight bytes, a four-byte checksum followed by the four-byte size, so size() -
    // 8 is the first checksum byte. The text still inflates fully and only the comparison at the
    // end can catch the change.
    bad_crc[bad_crc.size() - 8] ^= 0xFF;
    EXPECT_EQ(uncompress(bad_crc), Z_DATA_ERROR);

    Bytes bad_magic = packed;
    bad_magic[0] = 0x1E;
    EXPECT_EQ(uncompress(bad_magic), Z_DATA_ERROR);

    // Same deflate data in the zlib wrapper instead of the gzip one.
    Bytes zlib_wrapped(compressBound(static_cast<uLong>(plain.size())));
    uLongf zlen = zlib_wrapped.size();
    // This is zlib's own compress, which writes a zlib header. On return zlen holds the written
    // size instead of the bound, and the resize removes the rest.
    ASSERT_EQ(compress(zlib_wrapped.data(), &zlen, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
    zlib_wrapped.resize(zlen);
    EXPECT_EQ(uncompress(zlib_wrapped), Z_DATA_ERROR);
}

// The expected value is the offset of the first deflate byte, or Z_DATA_ERROR when the header is
// malformed or cut short. With flags 0x1E the parts follow in the order extra, name, comment,
// checksum: 10 + (2 + 1) + 2 + 2 + 2 = 19. The extra length is little-endian, so {3, 0} means
// three bytes and the total is 10 + 2 + 3 = 15.
TEST(GzipHeader, SizeOfHandBuiltHeaders) {
    struct Case {
        const char* what;
        Bytes data;
        int expected;
    };
    const Case cases[] = {
        {"no flags", Header(0), 10},
        {"text flag ignored", Header(0x01), 10},
        {"name", Header(0x08, {'a', 0}), 12},
        {"extra of 3", Header(0x04, {3, 0, 'x', 'y', 'z'}), 15},
        {"comment", Header(0x10, {'h', 'i', 0}), 13},
        {"header crc", Header(0x02, {0xAB, 0xCD}), 12},
        {"all parts in order", Header(0x1E, {1, 0, 'e', 'n', 0, 'c', 0, 0x12, 0x34}), 19},
        {"deflate data after header", Header(0x08, {'a', 0, 0x03, 0x00}), 12},
        {"9 bytes", Bytes{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0}, Z_DATA_ERROR},
        {"empty", Bytes{}, Z_DATA_ERROR},
        {"first magic byte", Bytes{0x1E, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3}, Z_DATA_ERROR},
        {"second magic byte", Bytes{0x1F, 0x8C, 8, 0, 0, 0, 0, 0, 0, 3}, Z_DATA_ERROR},
        {"method 7", Bytes{0x1F, 0x8B, 7, 0, 0, 0, 0, 0, 0, 3}, Z_DATA_ERROR},
        {"reserved bit 5", Header(0x20), Z_DATA_ERROR},
        {"reserved bit 6", Header(0x40), Z_DATA_ERROR},
        {"reserved bit 7", Header(0x80), Z_DATA_ERROR},
        {"unterminated name", Header(0x08, {'a', 'b'}), Z_DATA_ERROR},
        {"name flag, nothing after", Header(0x08), Z_DATA_ERROR},
        {"unterminated comment", Header(0x10, {'c'}), Z_DATA_ERROR},
        {"extra length missing a byte", Header(0x04, {3}), Z_DATA_ERROR},
        {"extra shorter than its length", Header(0x04, {3, 0, 'x', 'y'}), Z_DATA_ERROR},
        {"header crc missing a byte", Header(0x02, {0xAB}), Z_DATA_ERROR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prj::gzip_header_size(c.data.data(), static_cast<uint32_t>(c.data.size())), c.expected)
            << c.what;
    }
}

// The size is taken from the last four bytes in little-endian order, so 78 56 34 12 reads as
// 0x12345678. The member is only a 12-byte header and an 8-byte trailer, which shows that the call
// neither inflates anything nor compares the checksum. At 19 bytes the two no longer fit and the
// answer is -1.
TEST(GzipHeader, OriginalSizeReadsTrailer) {
    Bytes member = Header(0x08, {'n', 0});
    const Bytes trailer = {0xDE, 0xAD, 0xBE, 0xEF, 0x78, 0x56, 0x34, 0x12};
    member.insert(member.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(prj::gzip_original_size(member.data(), static_cast<uint32_t>(member.size())), 0x12345678);
    // One byte short of header plus trailer.
    EXPECT_EQ(prj::gzip_original_size(member.data(), static_cast<uint32_t>(member.size() - 1)), -1);

    member[member.size() - 1] = 0xFF;  // the field is handed back as a signed 32-bit value
    EXPECT_EQ(prj::gzip_original_size(member.data(), static_cast<uint32_t>(member.size())),
              static_cast<int32_t>(0xFF345678u));

    // A method other than 8 makes the header invalid, and the size call must then answer -1
    // although the trailer is still there.
    Bytes broken = member;
    broken[2] = 9;
    EXPECT_EQ(prj::gzip_original_size(broken.data(), static_cast<uint32_t>(broken.size())), -1);
}

// The archive layer's loop: pieces of at most 8192 bytes, finish false, until an error or Ended.
struct PieceRun {
    int last_feed = Z_OK;
    int feeds = 0;
};
// Once the input is used up, n becomes 0 and the loop feeds empty pieces. An Active stream answers
// such a piece with Z_BUF_ERROR, which is what stops the loop for a truncated member. The bytes go
// through one reused scratch buffer, so the inflater must not rely on earlier pieces staying in
// place. The piece size must not exceed 8192, the size of that buffer.
PieceRun FeedInPieces(prj::GzipInflater& inflater, const Bytes& packed, size_t piece = 8192) {
    PieceRun run;
    size_t offset = 0;
    uint8_t scratch[8192];
    while (!inflater.ended()) {
        const size_t n = std::min(piece, packed.size() - offset);
        std::memcpy(scratch, packed.data() + offset, n);
        offset += n;
        ++run.feeds;
        run.last_feed = inflater.feed(scratch, static_cast<uint32_t>(n), false);
        if (run.last_feed < 0) break;
    }
    return run;
}

TEST(GzipInflater, WholeMemberInOnePiece) {
    const Bytes plain = NoisyText(20000);
    const Bytes packed = Compress(plain);
    Bytes out(plain.size());
    prj::gzip_inflater inflater(out.data(), static_cast<uint32_t>(out.size()));
    ASSERT_EQ(inflater.state, prj::gzip_inflater::kActive);
    ASSERT_EQ(inflater.last_result, Z_OK);

    // The finish flag is not needed to complete a member: reaching the end of the stream is
    // enough. The end is visible in last_result, while feed itself returns plain Z_OK.
    EXPECT_EQ(inflater.feed(packed.data(), static_cast<uint32_t>(packed.size()), false), Z_OK);
    EXPECT_EQ(inflater.state, prj::gzip_inflater::kEnded);
    EXPECT_EQ(inflater.last_result, Z_STREAM_END);
    EXPECT_EQ(inflater.stream.total_out, plain.size());
    EXPECT_EQ(out, plain);

    // Feeding an Ended stream is refused, and a further end() has nothing left to release and
    // returns 0.
    EXPECT_EQ(inflater.feed(packed.data(), 10, false), Z_STREAM_ERROR);
    EXPECT_EQ(inflater.end(), 0);
}

TEST(GzipInflater, PiecesOf8192IntoExactBuffer) {
    const Bytes plain = NoisyText(100000);
    const Bytes packed = Compress(plain);
    ASSERT_GT(packed.size(), 3 * 8192u);
    Bytes out(plain.size());
    prj::GzipInflater inflater(out.data(), static_cast<uint32_t>(out.size()));
    const PieceRun run = FeedInPieces(inflater, packed);
    EXPECT_EQ(run.last_feed, Z_OK);
    // The packed size divided by 8192, rounded up: 66000 bytes, for example, would take 9 feeds,
    // eight full ones and one of 464 bytes. An extra empty feed after the last piece would show up
    // here.
    EXPECT_EQ(run.feeds, static_cast<int>((packed.size() + 8191) / 8192));
    EXPECT_EQ(inflater.last_result, Z_STREAM_END);
    EXPECT_EQ(inflater.stream.total_out, plain.size());
    EXPECT_EQ(out, plain);
}

TEST(GzipInflater, SmallPiecesAndFinishFlag) {
    const Bytes plain = NoisyText(4000);
    const Bytes packed = Compress(plain);
    Bytes out(plain.size());
    prj::gzip_inflater inflater(out.data(), static_cast<uint32_t>(out.size()));
    // Seven bytes is less than the ten-byte header, so the header and the trailer both have to be
    // carried across feeds.
    EXPECT_EQ(FeedInPieces(inflater, packed, 7).last_feed, Z_OK);
    EXPECT_EQ(inflater.last_result, Z_STREAM_END);
    EXPECT_EQ(out, plain);

    // Finish on a whole member completes it; finish on a partial one is a buffer error.
    std::fill(out.begin(), out.end(), 0);
    // The object has Ended, so begin may be called again on it. The buffer was cleared first so
    // that the comparison below cannot pass on text left from the previous run.
    ASSERT_EQ(inflater.begin(out.data(), static_cast<uint32_t>(out.size())), Z_OK);
    EXPECT_EQ(inflater.feed(packed.data(), static_cast<uint32_t>(packed.size()), true), Z_OK);
    EXPECT_EQ(inflater.last_result, Z_STREAM_END);
    EXPECT_EQ(out, plain);

    ASSERT_EQ(inflater.begin(out.data(), static_cast<uint32_t>(out.size())), Z_OK);
    EXPECT_EQ(inflater.feed(packed.data(), static_cast<uint32_t>(packed.size() / 2), true), Z_BUF_ERROR);
    EXPECT_TRUE(inflater.ended());
}

// With room for 19999 of 20000 bytes, feed still returns Z_OK and the stream ends. Only
// last_result, which is not Z_STREAM_END, tells this apart from a completed member; what was
// written is a correct prefix of the text.
TEST(GzipInflater, FullOutputEndsQuietlySoCallerMustCheck) {
    const Bytes plain = NoisyText(20000);
    const Bytes packed = Compress(plain);
    Bytes out(plain.size() - 1);
    prj::gzip_inflater inflater(out.data(), static_cast<uint32_t>(out.size()));
    EXPECT_EQ(inflater.feed(packed.data(), static_cast<uint32_t>(packed.size()), false), Z_OK);
    EXPECT_TRUE(inflater.ended());
    EXPECT_NE(inflater.last_result, Z_STREAM_END);
    EXPECT_EQ(inflater.stream.total_out, out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin()));
}

TEST(GzipInflater, ErrorsEndTheStream) {
    const Bytes plain = NoisyText(20000);
    const Bytes packed = Compress(plain);
    Bytes out(plain.size());

    Bytes bad_crc = packed;
    bad_crc[bad_crc.size() - 8] ^= 0xFF;
    prj::gzip_inflater crc(out.data(), static_cast<uint32_t>(out.size()));
    // The wrong checksum is met in the last bytes, so the earlier pieces are accepted and the
    // error comes from a later feed. Output written before that point is already in the caller's
    // buffer.
    EXPECT_EQ(FeedInPieces(crc, bad_crc).last_feed, Z_DATA_ERROR);
    EXPECT_TRUE(crc.ended());
    EXPECT_EQ(crc.last_result, Z_DATA_ERROR);

    Bytes bad_magic = packed;
    bad_magic[1] = 0;
    prj::gzip_inflater magic(out.data(), static_cast<uint32_t>(out.size()));
    EXPECT_EQ(magic.feed(bad_magic.data(), 100, false), Z_DATA_ERROR);
    EXPECT_TRUE(magic.ended());

    // Input that stops short of the member's end: the next, empty piece ends the stream.
    prj::gzip_inflater truncated(out.data(), static_cast<uint32_t>(out.size()));
    // Only the four-byte size field is held back. All the text has been produced by now, yet the
    // stream has to stay Active, because the member is not complete until its trailer has been
    // read.
    EXPECT_EQ(truncated.feed(packed.data(), static_cast<uint32_t>(packed.size() - 4), false), Z_OK);
    EXPECT_EQ(truncated.state, prj::gzip_inflater::kActive);
    EXPECT_EQ(truncated.feed(nullptr, 0, false), Z_BUF_ERROR);
    EXPECT_TRUE(truncated.ended());
}

TEST(GzipInflater, StatesAndMisuse) {
    const Bytes plain = NoisyText(3000);
    const Bytes packed = Compress(plain);
    Bytes out(plain.size());

    prj::gzip_inflater inflater;
    EXPECT_EQ(inflater.state, prj::gzip_inflater::kFresh);
    EXPECT_EQ(inflater.feed(packed.data(), 10, false), Z_STREAM_ERROR);
    // Ending a Fresh object does nothing and must not turn it into an Ended one.
    EXPECT_EQ(inflater.end(), 0);
    EXPECT_EQ(inflater.state, prj::gzip_inflater::kFresh);

    ASSERT_EQ(inflater.begin(out.data(), static_cast<uint32_t>(out.size())), Z_OK);
    EXPECT_EQ(inflater.feed(packed.data(), 100, false), Z_OK);
    // A second begin is refused and the running stream goes on into the first buffer.
    Bytes other(10);
    EXPECT_EQ(inflater.begin(other.data(), static_cast<uint32_t>(other.size())), Z_STREAM_ERROR);
    EXPECT_EQ(inflater.state, prj::gzip_inflater::kActive);
    EXPECT_EQ(inflater.feed(packed.data() + 100, static_cast<uint32_t>(packed.size() - 100), false), Z_OK);
    EXPECT_EQ(inflater.last_result, Z_STREAM_END);
    EXPECT_EQ(out, plain);

    // An Ended object starts a new stream.
    Bytes again(plain.size());
    ASSERT_EQ(inflater.begin(again.data(), static_cast<uint32_t>(again.size())), Z_OK);
    // The count from the previous 3000-byte stream must not carry over, since callers compare
    // total_out with the size they expect.
    EXPECT_EQ(inflater.stream.total_out, 0u);
    EXPECT_EQ(inflater.feed(packed.data(), static_cast<uint32_t>(packed.size()), false), Z_OK);
    EXPECT_EQ(again, plain);

    // end() and reset() on Active objects release zlib's state (the leak checker watches this).
    ASSERT_EQ(inflater.begin(out.data(), static_cast<uint32_t>(out.size())), Z_OK);
    EXPECT_EQ(inflater.feed(packed.data(), 100, false), Z_OK);
    EXPECT_EQ(inflater.end(), Z_OK);
    EXPECT_TRUE(inflater.ended());
    ASSERT_EQ(inflater.begin(out.data(), static_cast<uint32_t>(out.size())), Z_OK);
    EXPECT_EQ(inflater.feed(packed.data(), 100, false), Z_OK);
    EXPECT_EQ(inflater.reset(), 0);
    EXPECT_EQ(inflater.state, prj::gzip_inflater::kFresh);
    // Unlike end(), which leaves the object Ended, reset() takes it back to Fresh and clears the
    // stream fields, so no pointer to the caller's buffer remains.
    EXPECT_EQ(inflater.stream.next_out, nullptr);
}

}  // namespace
