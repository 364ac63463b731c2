// Checks of a bank image read from a file, made before it is relocated or walked: the container
// structure, each entry's payload and the parts of entries the loader reads (the texture
// table's count, the model's chunk walk). Model data inside an entry is a graphics-library
// container, not relocated by the bank:
//   chunk: 0 tag  4 size (bytes after this word; the next chunk is at chunk + 8 + size)
//          8 payload offset from the data base
//   info chunk "XZIF" first: word 3 is the data base (offset from the model start)
//   "XZTL" payload: 0 texture count  4 offset of the 20-byte entries from the data base
//          entry: 0 flags  4 texture reference (offset of the texture's name from the data base)
//   the walk ends at "XZTL" or "XEND"
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/vo_base.h"

inline constexpr uint32_t BANK_TAG_KMDL = VoMakeTag("KMDL");
inline constexpr uint32_t BANK_TAG_VMDL = VoMakeTag("VMDL");
inline constexpr uint32_t BANK_TAG_KTTB = VoMakeTag("KTTB");
inline constexpr uint32_t BANK_TAG_KTEX = VoMakeTag("KTEX");
inline constexpr uint32_t BANK_TAG_FILS = VoMakeTag("FILS");
inline constexpr uint32_t BANK_TAG_KSND = VoMakeTag("KSND");

// 1 when the whole image may be relocated and built; otherwise prints why and returns 0.
int32_t BankImage_Check(const void* image, uint64_t size, const char* bankName);

// The name of texture `position` of the model's texture list; "?" when the model has no list or
// the entry or its name lies outside the model data.
std::string BankModel_GetTextureName(const void* model, uint32_t size, uint32_t position);
