// Gzip-wrapped deflate data held in memory, on zlib.
//
// Every stream uses window bits 31: a 32 KiB window with the gzip wrapper, so the compressor writes a
// gzip header and trailer and the decompressors refuse data without a gzip header. Results are zlib's
// codes (Z_OK 0, Z_STREAM_END 1, Z_NEED_DICT 2, Z_STREAM_ERROR -2, Z_DATA_ERROR -3, Z_MEM_ERROR -4,
// Z_BUF_ERROR -5, Z_VERSION_ERROR -6); nothing throws.
//
// Gzip member header, as gzip_header_size walks it:
//   offset  size  field
//   0       1     0x1F
//   1       1     0x8B
//   2       1     method, 8 (deflate)
//   3       1     flags: bit 0 text (ignored), 1 header CRC, 2 extra, 3 name, 4 comment; bits 5-7 zero
//   4       6     time (4), extra flags (1), operating system (1)
//   [flag 2]      extra length (2, little-endian), then that many bytes
//   [flag 3]      file name, NUL-terminated
//   [flag 4]      comment, NUL-terminated
//   [flag 1]      header CRC (2, not checked)
// The member ends with CRC-32 (4) and the uncompressed size modulo 2^32 (4), both little-endian.
#pragma once

#include <zlib.h>

#include <cstdint>

namespace prj {

// One-shot compression of src into dst. *dst_len is the capacity on entry and the bytes written on
// success; on failure it is left unchanged and a negative code is returned (Z_BUF_ERROR when dst is
// too small).
int gzip_compress(void* dst, uint32_t* dst_len, const void* src, uint32_t src_len);

// One-shot decompression of one whole gzip member. *dst_len as for gzip_compress; Z_BUF_ERROR means
// dst was too small or the member is incomplete, Z_DATA_ERROR that the data is corrupt or not gzip.
int gzip_uncompress(void* dst, uint32_t* dst_len, const void* src, uint32_t src_len);

// Length of the gzip header at the start of data, or Z_DATA_ERROR when it is malformed or does not
// fit in size bytes.
int gzip_header_size(const void* data, uint32_t size);

// The trailer's uncompressed-size field (the last four bytes of data), or -1 when data is too short
// to hold a header and a trailer.
int32_t gzip_original_size(const void* data, uint32_t size);

// Streaming decompression of one gzip member into one caller-owned output buffer, with the input
// arriving in pieces. The buffer is never reallocated: the object keeps only its address and the
// room left in `stream`, and holds zlib's state only while Active.
//
//   Fresh --begin ok--> Active; Fresh/Ended --begin fails--> Ended;
//   Active --member complete, error, output full, end()--> Ended. An Ended object may be begun again.
//
// feed() answers 0 in two different endings: when the member is complete and when the output
// buffer filled while input was left over (the rest is dropped). A caller that needs the whole
// member must therefore check, once the object is Ended, that
//     last_result == Z_STREAM_END && stream.total_out == <expected size>
// and treat anything else as a failure (also a negative feed() result, and running out of input
// while still Active).
class gzip_inflater {
public:
    enum State : int32_t { kFresh = 0, kActive = 1, kEnded = 2 };

    gzip_inflater();
    // Constructs and calls begin(output, capacity); its result is in last_result and state.
    gzip_inflater(void* output, uint32_t capacity);
    ~gzip_inflater();
    gzip_inflater(const gzip_inflater&) = delete;
    gzip_inflater& operator=(const gzip_inflater&) = delete;

    // Starts a stream into output. Z_STREAM_ERROR without any change while Active; otherwise the
    // result of zlib's initialisation (the object is Active on Z_OK, else Ended).
    int begin(void* output, uint32_t capacity);

    // Inflates the next piece of input (Z_FINISH when finish, else Z_NO_FLUSH). Z_STREAM_ERROR when
    // not Active, Z_BUF_ERROR when input of an earlier piece is still pending. 0 while the member
    // goes on (still Active) and when it ended or the output filled (Ended, see above); any other
    // zlib result ends the stream and is returned. An empty piece ends an Active stream with
    // Z_BUF_ERROR.
    int feed(const void* data, uint32_t count, bool finish);

    // Releases zlib's state of an Active stream and answers the release result; 0 otherwise.
    int end();

    // Back to Fresh with no buffer. A running stream is released first.
    int reset();

    bool ended() const { return state == kEnded; }

    // Read-only for callers; begin, feed, end and reset maintain them.
    z_stream stream;
    int32_t last_result;
    int32_t state;
};

using GzipInflater = gzip_inflater;
inline constexpr auto& GzipUncompress = gzip_uncompress;

}  // namespace prj
