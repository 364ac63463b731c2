/*
 * Cuts a chunk container image into glyph header, glyph data and string table, and can go on to
 * install the glyphs in a font. Relocation comes before the entry lookups, and the string table is
 * checked last. The parts handed out point into the container's own memory, so the image must
 * outlive them.
 */
#include "scenegfx/font/ka_font_bundle.h"

#include "framework/base/vo_debug.h"
#include "framework/chunk/vo_chunk.h"
#include "framework/text/ml_bundle.h"
#include "scenegfx/font/ka_font.h"

namespace {

constexpr uint32_t kGlyphHeaderEntry = 0;
constexpr uint32_t kGlyphDataEntry = 1;
constexpr uint32_t kStringsEntry = 2;

// The payload of a relocated entry; empty for a missing entry.
KaFontBlob EntryPayload(const void* container, uint32_t index) {
    const VoChunk* chunk = VoChunkArrayGetEntry(container, 0, index);
    if (chunk == nullptr) return {};
    // The size leaves the header out: a chunk with headerSize 32 and dataSize 100 yields bytes 32
    // to 131.
    return {reinterpret_cast<const uint8_t*>(chunk) + chunk->headerSize, chunk->dataSize};
}

}  // namespace

bool KaFontBundleOpen(void* container, uint64_t size, KaFontBundle* out) {
    if (container == nullptr || size > UINT32_MAX) {
        VoPrintError("font bundle: an image of %llu bytes refused", static_cast<unsigned long long>(size));
        return false;
    }
    if (VoChunkArrayRelocateChecked(container, static_cast<size_t>(size), nullptr) == 0) {
        VoPrintError("font bundle: the container is damaged");
        return false;
    }
    KaFontBundle parts{EntryPayload(container, kGlyphHeaderEntry), EntryPayload(container, kGlyphDataEntry),
                       EntryPayload(container, kStringsEntry)};
    if (parts.glyphHeader.data == nullptr || parts.glyphData.data == nullptr ||
        parts.strings.data == nullptr) {
        VoPrintError("font bundle: list 0 lacks the glyph header, glyph data or string table");
        return false;
    }
    if (!MlBundleCheck(parts.strings.data, parts.strings.size)) {
        VoPrintError("font bundle: the string table is damaged");
        return false;
    }
    // Written only once every check has passed, so a failed call leaves the caller's struct as it
    // was.
    if (out != nullptr) *out = parts;
    return true;
}

bool KaFontLoadBundle(KaFont* font, void* container, uint64_t size, KaFontBundle* out) {
    KaFontBundle parts;
    if (font == nullptr || !KaFontBundleOpen(container, size, &parts)) return false;
    // The container is already relocated by now, so a refusal here leaves the image changed.
    if (!font->SetGlyphSource(parts.glyphHeader, parts.glyphData)) {
        VoPrintError("font bundle: the glyph source is damaged");
        return false;
    }
    if (out != nullptr) *out = parts;
    return true;
}
