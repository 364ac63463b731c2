// A font that records every operation a character grid asks of it, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenegfx/font/ka_text_font.h"

namespace testsupport {

// One flat record serves every operation, and fields an operation does not use stay zero. The
// recorder fills it by position, so the field order must match the lists passed to push_back. For
// "mode", `code` holds the draw mode.
struct TextFontCall {
    std::string op;  // "mode", "begin", "end", "single", "sjis", "wide", "request", "request16"
    int32_t code = 0;
    int32_t left = 0, width = 0;
    float x = 0, y = 0, z = 0;
    uint32_t color = 0;
    float scaleX = 0, scaleY = 0;
};

// The metric queries answer from public fields, which a test sets to shape the font, and leave no
// trace in `calls`. Mode, begin, end, draw and request operations are appended there in the order
// they arrive, and nothing is rendered.
class RecordingTextFont : public KaTextFont {
public:
    int32_t charWidth = 24, charHeight = 24;
    bool widthTable = false, fullTable = false, singleGlyphs = true;
    int32_t singleWidth = 10;
    std::vector<TextFontCall> calls;

    int32_t GetTextCharWidth() const override { return charWidth; }
    int32_t GetTextCharHeight() const override { return charHeight; }
    bool HasWidthTable() const override { return widthTable; }
    bool HasFullSingleByteTable() const override { return fullTable; }
    // The code is ignored: each single-byte character is 10 wide unless a test changes the field.
    int32_t GetSingleByteWidth(int32_t) const override { return singleWidth; }
    bool HasSingleByteGlyphs() const override { return singleGlyphs; }
    void SetTextDrawMode(int32_t mode) override { calls.push_back({"mode", mode}); }
    void BeginText() override { calls.push_back({"begin"}); }
    void EndText() override { calls.push_back({"end"}); }
    void DrawSingleByte(int32_t code, float x, float y, float z, uint32_t color, float sx, float sy) override {
        // Single-byte draws have no left or width argument, so zeros hold those two places and
        // keep x, y and z in their own fields.
        calls.push_back({"single", code, 0, 0, x, y, z, color, sx, sy});
    }
    void DrawSjisGlyph(int32_t code, int32_t left, int32_t width, float x, float y, float z, uint32_t color,
                       float sx, float sy) override {
        calls.push_back({"sjis", code, left, width, x, y, z, color, sx, sy});
    }
    void DrawWideGlyph(int32_t code, int32_t left, int32_t width, float x, float y, float z, uint32_t color,
                       float sx, float sy) override {
        calls.push_back({"wide", code, left, width, x, y, z, color, sx, sy});
    }
    void RequestGlyph(int32_t code) override { calls.push_back({"request", code}); }
    void RequestWideGlyph(int32_t code) override { calls.push_back({"request16", code}); }

    // The drawing calls only ("single", "sjis", "wide").
    std::vector<TextFontCall> Draws() const {
        // Returns copies in call order, so the result stays valid when `calls` grows or is
        // cleared.
        std::vector<TextFontCall> out;
        for (const TextFontCall& c : calls) {
            if (c.op == "single" || c.op == "sjis" || c.op == "wide") out.push_back(c);
        }
        return out;
    }
};

}  // namespace testsupport
