// Fonts that arrive as a bank bundle: a "VOCA" chunk container whose list 0 holds
//   entry 0  the glyph header  (the hashed source's header, ka_font_format.h)
//   entry 1  the glyph data    (the hashed source's table)
//   entry 2  the string table  ("MBUN" message bundle)
// Each entry's payload is the chunk's data after its header.
#pragma once

#include <cstdint>

#include "scenegfx/font/ka_font_format.h"

class KaFont;

struct KaFontBundle {
    KaFontBlob glyphHeader;
    KaFontBlob glyphData;
    KaFontBlob strings;
};

// Checks the container image of `size` bytes and relocates it in place (so it must be the
// caller's own writable copy), then checks the string table. True with the three parts; false
// with a message when any of it is damaged or missing (a damaged container is left untouched).
bool KaFontBundleOpen(void* container, uint64_t size, KaFontBundle* out);
// Opens the bundle and makes its glyphs the font's hashed source. False with a message, and the
// font keeping its earlier source, when the bundle or its glyph source is refused.
bool KaFontLoadBundle(KaFont* font, void* container, uint64_t size, KaFontBundle* out);
