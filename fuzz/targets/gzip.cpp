// Gzip members in memory: the header walk and the trailer's size, the one-shot inflate into a
// buffer of the trailer's size (bounded), the streaming inflater fed in pieces, which must agree
// with the one-shot result, and every further member of a multi-member stream. What inflated is
// compressed again and must come back the same.
//
// Input: one byte choosing the piece length of the streaming pass, then the gzip data.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_target.h"
#include "util/gzip/gzip.h"

namespace fuzz_gzip {

constexpr uint32_t kMaxOutput = 64 * 1024;
constexpr uint32_t kMinimumMember = 18;  // fixed header, empty deflate block, trailer

std::vector<uint8_t> Compress(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> out(plain.size() + plain.size() / 8 + 64);
    uint32_t length = static_cast<uint32_t>(out.size());
    if (prj::gzip_compress(out.data(), &length, plain.data(), static_cast<uint32_t>(plain.size())) != Z_OK) abort();
    out.resize(length);
    return out;
}

std::vector<uint8_t> Text(size_t size) {
    std::vector<uint8_t> text(size);
    uint32_t x = 7;
    for (auto& b : text) {
        x = x * 214013u + 2531011u;
        b = static_cast<uint8_t>('a' + ((x >> 16) % 26));
    }
    return text;
}

std::vector<uint8_t> WithPieceByte(uint8_t piece, std::vector<uint8_t> bytes) {
    bytes.insert(bytes.begin(), piece);
    return bytes;
}

std::vector<FuzzSeed> Seeds() {
    const std::vector<uint8_t> small = Compress({'h', 'e', 'l', 'l', 'o'});
    const std::vector<uint8_t> text = Compress(Text(3000));
    std::vector<uint8_t> two = small;
    two.insert(two.end(), text.begin(), text.end());
    // Name, comment, extra field and header CRC after the fixed header.
    std::vector<uint8_t> flagged = {0x1F, 0x8B, 8, 0x1E, 0, 0, 0, 0, 0, 3, 4, 0, 'a', 'b', 'c', 'd',
                                    'n', 'a', 'm', 'e', 0, 'c', 0, 0x12, 0x34};
    flagged.insert(flagged.end(), small.begin() + 10, small.end());
    return {{"small.gz", WithPieceByte(0, small)},
            {"text.gz", WithPieceByte(7, text)},
            {"two_members.gz", WithPieceByte(200, two)},
            {"flagged.gz", WithPieceByte(1, flagged)},
            {"empty.gz", WithPieceByte(3, Compress({}))}};
}

// The streaming inflater over the member at the start of data, in pieces of `piece` bytes.
struct Streamed {
    int result;
    uint64_t consumed;
    uint64_t produced;
};

Streamed Stream(const uint8_t* data, uint32_t size, uint32_t piece, uint8_t* out, uint32_t capacity) {
    prj::GzipInflater inflater(out, capacity);
    if (inflater.state != prj::GzipInflater::kActive) abort();
    uint32_t at = 0;
    int result = Z_OK;
    while (!inflater.ended()) {
        const uint32_t count = std::min(piece, size - at);
        result = inflater.feed(data + at, count, at + count == size);
        if (count == 0) break;
        // An Active inflater took the whole piece; an Ended one says where it stopped.
        if (!inflater.ended() && inflater.stream.avail_in != 0) abort();
        at += count;
        if (result < 0) break;
    }
    Streamed s{inflater.last_result, inflater.stream.total_in, inflater.stream.total_out};
    (void)result;
    inflater.end();
    return s;
}

void Run(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1024 * 1024) return;
    const uint32_t piece = 1u + data[0] * 37u % 4096u;
    const uint8_t* gz = data + 1;
    const auto length = static_cast<uint32_t>(size - 1);
    // A copy of exactly the bytes, so that reads past the end are seen.
    const std::vector<uint8_t> input(gz, gz + length);

    const int header = prj::gzip_header_size(input.data(), length);
    if (header > static_cast<int>(length)) abort();
    const int32_t original = prj::gzip_original_size(input.data(), length);
    const uint32_t capacity = original < 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(original), kMaxOutput);

    std::vector<uint8_t> once(capacity);
    uint32_t onceLength = capacity;
    const int onceResult = prj::gzip_uncompress(once.data(), &onceLength, input.data(), length);
    if (onceResult == Z_OK && onceLength > capacity) abort();

    // Every member in turn, each into the rest of one output buffer.
    std::vector<uint8_t> streamed(kMaxOutput);
    uint64_t at = 0;
    uint64_t produced = 0;
    for (uint32_t member = 0; at + kMinimumMember <= length && member <= length / kMinimumMember; ++member) {
        const Streamed s = Stream(input.data() + at, static_cast<uint32_t>(length - at), piece,
                                  streamed.data() + produced, static_cast<uint32_t>(streamed.size() - produced));
        if (s.consumed > length - at || s.produced > streamed.size() - produced) abort();
        if (member == 0 && onceResult == Z_OK && onceLength <= streamed.size()) {
            // The one-shot call and the pieces inflate the same member to the same bytes.
            if (s.result != Z_STREAM_END || s.produced != onceLength) abort();
            if (onceLength > 0 && memcmp(streamed.data(), once.data(), onceLength) != 0) abort();
        }
        if (s.result != Z_STREAM_END || s.consumed == 0) break;
        at += s.consumed;
        produced += s.produced;
    }

    if (onceResult == Z_OK && onceLength <= 4096) {
        const std::vector<uint8_t> plain(once.begin(), once.begin() + onceLength);
        const std::vector<uint8_t> again = Compress(plain);
        std::vector<uint8_t> back(plain.size());
        uint32_t backLength = static_cast<uint32_t>(back.size());
        if (prj::gzip_uncompress(back.data(), &backLength, again.data(), static_cast<uint32_t>(again.size())) != Z_OK ||
            back != plain || prj::gzip_original_size(again.data(), static_cast<uint32_t>(again.size())) !=
                                 static_cast<int32_t>(plain.size())) {
            abort();
        }
    }
}

}  // namespace fuzz_gzip

VO_FUZZ_TARGET(gzip)
