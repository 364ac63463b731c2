// The files of the standard shader disk cache: one per key and stage, named
// "<folder>/xwstdshader_<w3><w2><w1><w0>.vs" / ".ps" (the key's 32-bit words, most significant
// first, as %08x).
//
// File layout (little-endian):
//   0  magic "XWSC"         4  version (1)      8  stage: 0 vertex, 1 pixel
//   12 key (16 bytes)        28 source hash (u64, FNV-1a of the stage's source text)
//   36 code size n (u32)     40 the compiled code (n bytes) as the compile call returned it
// A file whose header does not match the key, stage or current source counts as absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xw/shader/xw_shader_key.h"

namespace kashader {

inline constexpr uint32_t kCacheMagic = 0x43535758;  // "XWSC"
inline constexpr uint32_t kCacheVersion = 2;
inline constexpr size_t kCacheHeaderBytes = 40;
// Far above any compiled variant; a larger file under a cache name is not one.
inline constexpr uint64_t kMaxCacheFileBytes = 16u << 20;

uint64_t SourceHash(const char* text, size_t size);
std::string CacheFileName(const std::string& folder, const XwShaderKey& key, bool pixel);
std::vector<uint8_t> BuildCacheFile(const XwShaderKey& key, bool pixel, uint64_t sourceHash, const void* code,
                                    size_t codeSize);
// The code of a cache file image, checked against what it must hold; false with the reason.
bool ParseCacheFile(const uint8_t* data, size_t size, const XwShaderKey& key, bool pixel, uint64_t sourceHash,
                    std::vector<uint8_t>* code, std::string* why);
// Reads the whole file into buffer (grown when smaller, so one buffer serves many files) and
// takes its code; false when it is missing, is not a regular file, is larger than
// kMaxCacheFileBytes, cannot be read or does not belong (the reason is printed). Never blocks on
// a FIFO or device at the path.
bool LoadCacheFile(const std::string& path, const XwShaderKey& key, bool pixel, uint64_t sourceHash,
                   std::vector<uint8_t>& buffer, std::vector<uint8_t>* code);

}  // namespace kashader
