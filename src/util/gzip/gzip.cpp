/*
 * Compresses and inflates gzip members in memory through zlib, and reads sizes straight from a
 * member's header and trailer. Both one-shot calls fill a z_stream with init_stream, run a single
 * Z_FINISH pass and leave through finish_one_shot, which releases zlib's state and sets the output
 * length. The streaming object spreads the same steps over several calls: begin initialises, feed
 * inflates, end releases, and its state field decides which of them may touch zlib.
 */
#include "util/gzip/gzip.h"

#include <cstring>
#include <initializer_list>

namespace prj {

namespace {

// Window bits 15 plus 16: a 32 KiB window with the gzip wrapper.
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 8;

constexpr uint8_t kFlagHeaderCrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;
constexpr uint8_t kFlagReserved = 0xE0;

constexpr uint32_t kFixedHeaderSize = 10;
constexpr uint32_t kTrailerSize = 8;

// Shared tail of the one-shot calls after their single Z_FINISH pass.
int finish_one_shot(z_stream* stream, int result, uint32_t* dst_len, int (*end_stream)(z_streamp)) {
    if (result == Z_STREAM_END) {
        *dst_len = static_cast<uint32_t>(stream->total_out);
        return end_stream(stream);
    }
    // The release result is dropped: deflateEnd answers Z_DATA_ERROR for a stream stopped midway,
    // which would hide why the pass failed.
    end_stream(stream);
    // Z_OK after Z_FINISH means the pass stopped early: the output was full or the input ran out.
    return result == Z_OK ? Z_BUF_ERROR : result;
}

// zlib refuses a null output pointer even when there is no room to write, so an empty buffer
// given as null (an empty vector's data) points at this byte instead: an empty member still
// inflates into it.
Bytef g_no_output;

Bytef* output_pointer(void* dst) {
    return dst != nullptr ? static_cast<Bytef*>(dst) : &g_no_output;
}

void init_stream(z_stream* stream, void* dst, uint32_t capacity, const void* src, uint32_t src_len) {
    // Zeroed allocator fields select zlib's default allocation, so this must come before
    // deflateInit2 or inflateInit2.
    std::memset(stream, 0, sizeof(*stream));
    stream->next_in = static_cast<Bytef*>(const_cast<void*>(src));
    stream->avail_in = src_len;
    stream->next_out = output_pointer(dst);
    // A null dst gets no room whatever capacity says, so zlib cannot write past the single
    // substitute byte.
    stream->avail_out = dst != nullptr ? capacity : 0;
}

}  // namespace

int gzip_compress(void* dst, uint32_t* dst_len, const void* src, uint32_t src_len) {
    z_stream stream;
    init_stream(&stream, dst, *dst_len, src, src_len);
    int result = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                              Z_DEFAULT_STRATEGY);
    if (result != Z_OK) return result;
    result = deflate(&stream, Z_FINISH);
    return finish_one_shot(&stream, result, dst_len, deflateEnd);
}

int gzip_uncompress(void* dst, uint32_t* dst_len, const void* src, uint32_t src_len) {
    z_stream stream;
    init_stream(&stream, dst, *dst_len, src, src_len);
    int result = inflateInit2(&stream, kGzipWindowBits);
    if (result != Z_OK) return result;
    // Inflation stops at the end of the first member; input after it is ignored and is no error.
    result = inflate(&stream, Z_FINISH);
    return finish_one_shot(&stream, result, dst_len, inflateEnd);
}

int gzip_header_size(const void* data, uint32_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size < kFixedHeaderSize) return Z_DATA_ERROR;
    if (bytes[0] != 0x1F || bytes[1] != 0x8B || bytes[2] != Z_DEFLATED) return Z_DATA_ERROR;
    const uint8_t flags = bytes[3];
    if (flags & kFlagReserved) return Z_DATA_ERROR;

    // From here on pos <= size holds: each step checks the remaining bytes before it advances, so
    // size - pos cannot wrap. The order of the optional fields matters, as each starts where the
    // one before ends.
    uint32_t pos = kFixedHeaderSize;
    if (flags & kFlagExtra) {
        if (size - pos < 2) return Z_DATA_ERROR;
        // Length bytes 05 01 give 5 + 256 = 261, so pos goes from 10 to 12 and then to 273.
        const uint32_t extra_len = bytes[pos] | (static_cast<uint32_t>(bytes[pos + 1]) << 8);
        pos += 2;
        if (size - pos < extra_len) return Z_DATA_ERROR;
        pos += extra_len;
    }
    for (uint8_t text_flag : {kFlagName, kFlagComment}) {
        if (!(flags & text_flag)) continue;
        const void* nul = std::memchr(bytes + pos, 0, size - pos);
        if (nul == nullptr) return Z_DATA_ERROR;
        // A five-character name starting at 10 has its NUL at 15, and pos becomes 16.
        pos = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - bytes) + 1;
    }
    if (flags & kFlagHeaderCrc) {
        if (size - pos < 2) return Z_DATA_ERROR;
        pos += 2;
    }
    return static_cast<int>(pos);
}

int32_t gzip_original_size(const void* data, uint32_t size) {
    const int header = gzip_header_size(data, size);
    // The header length never exceeds size, so the subtraction cannot wrap; the shortest accepted
    // input is 10 + 8 = 18 bytes.
    if (header < 0 || size - static_cast<uint32_t>(header) < kTrailerSize) return -1;
    const uint8_t* tail = static_cast<const uint8_t*>(data) + size - 4;
    const uint32_t value = tail[0] | (static_cast<uint32_t>(tail[1]) << 8) |
                           (static_cast<uint32_t>(tail[2]) << 16) | (static_cast<uint32_t>(tail[3]) << 24);
    return static_cast<int32_t>(value);
}

gzip_inflater::gzip_inflater() {
    std::memset(&stream, 0, sizeof(stream));
    last_result = Z_OK;
    state = kFresh;
}

gzip_inflater::gzip_inflater(void* output, uint32_t capacity) : gzip_inflater() {
    begin(output, capacity);
}

gzip_inflater::~gzip_inflater() {
    end();
}

int gzip_inflater::reset() {
    // Zeroing an Active record would leak zlib's state.
    end();
    std::memset(&stream, 0, sizeof(stream));
    last_result = Z_OK;
    state = kFresh;
    return 0;
}

int gzip_inflater::begin(void* output, uint32_t capacity) {
    // Tested before reset, which would end the running stream.
    if (state == kActive) return Z_STREAM_ERROR;
    reset();
    stream.next_out = output_pointer(output);
    stream.avail_out = output != nullptr ? capacity : 0;
    last_result = inflateInit2(&stream, kGzipWindowBits);
    state = last_result == Z_OK ? kActive : kEnded;
    return last_result;
}

int gzip_inflater::feed(const void* data, uint32_t count, bool finish) {
    if (state != kActive) return Z_STREAM_ERROR;
    if (stream.avail_in != 0) return Z_BUF_ERROR;
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = count;
    const int result = inflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
    last_result = result;
    // last_result keeps Z_STREAM_END although the answer is Z_OK, and total_out survives end(), so
    // the caller can still tell a complete member from a full buffer.
    if (result == Z_STREAM_END) {
        end();
        return Z_OK;
    }
    if (result == Z_OK && stream.avail_in == 0) return Z_OK;
    // Errors, Z_NEED_DICT, and Z_OK with input left over because the output buffer is full.
    end();
    return result;
}

int gzip_inflater::end() {
    if (state != kActive) return 0;
    // With the state changed, a later end(), reset() or destructor does not release the same zlib
    // state twice.
    state = kEnded;
    return inflateEnd(&stream);
}

}  // namespace prj
