/*
 * Builds, names, reads and checks the files that hold compiled shaders between runs. A caller
 * hashes the current source text, then either loads the file for its key and stage or, having
 * compiled, builds a new image for it; writing that image to disk is left to the caller. Loading
 * reads the file into a reusable buffer and hands it to the parser, which accepts the code only
 * when header, key, stage, source hash and sizes all agree.
 */
#include "scenegfx/shader/ka_shader_cache_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/base/vo_debug.h"

namespace kashader {
namespace {

// Writes the low byte first by shifting, so the layout does not depend on the machine's byte
// order; Word reads it back the same way, at any alignment.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes the compiled code says it holds: its second word, after the "XWSH" magic.
constexpr uint32_t kCodeMagic = 0x48535758;
constexpr uint64_t kSmallestCode = 24;

}  // namespace

uint64_t SourceHash(const char* text, size_t size) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        // The cast matters where char is signed: a byte such as 0xE9 would otherwise be
        // sign-extended and flip the upper bits of the hash. Empty text gives the starting value.
        h ^= static_cast<uint8_t>(text[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string CacheFileName(const std::string& folder, const XwShaderKey& key, bool pixel) {
    // The name needs 13 + 32 + 3 characters and the terminator, 49 bytes, so it is never cut
    // short.
    char name[80];
    std::snprintf(name, sizeof name, "/xwstdshader_%08x%08x%08x%08x.%s", key.Word(3), key.Word(2), key.Word(1),
                  key.Word(0), pixel ? "ps" : "vs");
    return folder + name;
}

std::vector<uint8_t> BuildCacheFile(const XwShaderKey& key, bool pixel, uint64_t sourceHash, const void* code,
                                    size_t codeSize) {
    // The field order must match the offsets ParseCacheFile reads: the key starts at 12, the hash
    // at 28, the code size at 36 and the code at 40.
    std::vector<uint8_t> out;
    PutWord(out, kCacheMagic);
    PutWord(out, kCacheVersion);
    PutWord(out, pixel ? 1 : 0);
    out.insert(out.end(), key.m_Bytes, key.m_Bytes + 16);
    PutWord(out, static_cast<uint32_t>(sourceHash));
    PutWord(out, static_cast<uint32_t>(sourceHash >> 32));
    PutWord(out, static_cast<uint32_t>(codeSize));
    const auto* bytes = static_cast<const uint8_t*>(code);
    out.insert(out.end(), bytes, bytes + codeSize);
    return out;
}

bool ParseCacheFile(const uint8_t* data, size_t size, const XwShaderKey& key, bool pixel, uint64_t sourceHash,
                    std::vector<uint8_t>* code, std::string* why) {
    // This check comes first because the header reads below, and the subtraction of the header
    // size, rely on at least 40 bytes.
    if (!data || size < kCacheHeaderBytes) {
        *why = "shorter than its header";
        return false;
    }
    if (Word(data) != kCacheMagic || Word(data + 4) != kCacheVersion) {
        *why = "not a shader cache file of this version";
        return false;
    }
    if (Word(data + 8) != (pixel ? 1u : 0u) || std::memcmp(data + 12, key.m_Bytes, 16) != 0) {
        *why = "made for another variant";
        return false;
    }
    const uint64_t hash = uint64_t(Word(data + 28)) | uint64_t(Word(data + 32)) << 32;
    if (hash != sourceHash) {
        *why = "made from another source";
        return false;
    }
    const uint64_t codeSize = Word(data + 36);
    // The code must fill the rest exactly: a file of 1064 bytes has to state 1024. Cut-off files
    // and trailing bytes both fail.
    if (codeSize != uint64_t(size) - kCacheHeaderBytes) {
        *why = "code size does not match the file";
        return false;
    }
    // The code's own size word bounds every read the shader creation makes.
    const uint8_t* body = data + kCacheHeaderBytes;
    // The size test stands first so that the two words are read only when the body is long enough
    // to hold them.
    if (codeSize < kSmallestCode || Word(body) != kCodeMagic || Word(body + 4) != codeSize) {
        *why = "code is damaged";
        return false;
    }
    // The output is written only here, so a refused file leaves the caller's code as it was.
    code->assign(body, body + codeSize);
    return true;
}

bool LoadCacheFile(const std::string& path, const XwShaderKey& key, bool pixel, uint64_t sourceHash,
                   std::vector<uint8_t>& buffer, std::vector<uint8_t>* code) {
    // Non-blocking, so a FIFO or device under the cache name cannot stall the open; only a
    // regular file of a bounded size is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // No message here: a missing file is the ordinary case of a shader not cached yet.
    if (fd < 0) return false;
    struct stat info{};
    // Failures after the open are noted here instead of returning, so that every path reaches the
    // close.
    const char* refused = nullptr;
    if (::fstat(fd, &info) != 0)
        refused = "cannot be examined";
    else if (!S_ISREG(info.st_mode))
        refused = "not a regular file";
    else if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxCacheFileBytes)
        refused = "larger than a shader cache file can be";
    const size_t size = refused ? 0 : static_cast<size_t>(info.st_size);
    if (!refused) {
        // The buffer never shrinks and may still hold the tail of a longer file, which is why the
        // parser is given size and not the buffer's length.
        if (buffer.size() < size) buffer.resize(size);
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, buffer.data() + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file ended early, for example because it was shortened after fstat;
            // the count check below then refuses it.
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got != size) refused = "shorter than its size when read";
    }
    ::close(fd);
    if (refused) {
        VoPrintf("shader cache: %s cannot be opened: %s\n", path.c_str(), refused);
        return false;
    }
    std::string why;
    if (!ParseCacheFile(buffer.data(), size, key, pixel, sourceHash, code, &why)) {
        VoPrintf("shader cache: %s is %s\n", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

}  // namespace kashader
