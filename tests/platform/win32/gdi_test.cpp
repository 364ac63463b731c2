// The GDI subset: DCs and selections, top-down DIB sections, FillRect, and the text calls. The
// text checks hold with or without a Japanese face on the machine: extents add up glyph by
// glyph, a line is the cell height, and drawing leaves only the text colour, the background and
// greys between them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/win32/gdi.h"

namespace {

struct Dib {
    explicit Dib(HDC dc, LONG width, LONG height) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    }
    HBITMAP bitmap = nullptr;
    uint32_t* bits = nullptr;
};

TEST(Gdi, DibSectionsAreTopDownThirtyTwoBitOnly) {
    HDC dc = CreateCompatibleDC(GetDC(GetActiveWindow()));
    ASSERT_NE(dc, nullptr);
    Dib good(dc, 4, 3);
    ASSERT_NE(good.bitmap, nullptr);
    EXPECT_EQ(good.bits[11], 0u) << "zeroed pixels";
    struct Case {
        LONG width, height;
        WORD bits;
        DWORD compression;
    };
    const Case refused[] = {{0, -3, 32, BI_RGB}, {4, 3, 32, BI_RGB}, {4, -3, 24, BI_RGB}, {4, -3, 32, 3},
                            {100000, -100000, 32, BI_RGB}};
    for (const Case& c : refused) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, 0, 0};
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.width << c.height;
        EXPECT_EQ(bits, nullptr);
    }
    EXPECT_EQ(DeleteObject(good.bitmap), TRUE);
    EXPECT_EQ(DeleteDC(dc), TRUE);
}

TEST(Gdi, SelectionsSwapObjectsAndFillRectClipsToTheBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    Dib dib(dc, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(0x10, 0x20, 0x30));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldBitmap = SelectObject(dc, dib.bitmap);
    ASSERT_NE(oldBrush, nullptr);
    ASSERT_NE(oldBitmap, nullptr);
    EXPECT_EQ(DeleteObject(brush), FALSE) << "still selected";
    const RECT rect{2, -5, 10, 3};
    EXPECT_EQ(FillRect(dc, &rect, brush), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dib.bits[y * 4 + x], x >= 2 && y < 3 ? 0x00102030u : 0u) << x << "," << y;
    EXPECT_EQ(SelectObject(dc, oldBrush), brush);
    EXPECT_EQ(SelectObject(dc, oldBitmap), dib.bitmap);
    EXPECT_EQ(DeleteObject(brush), TRUE);
    EXPECT_EQ(DeleteObject(oldBrush), FALSE) << "stock objects stay";
    EXPECT_EQ(DeleteObject(dib.bitmap), TRUE);
    EXPECT_EQ(SelectObject(nullptr, brush), nullptr);
    DeleteDC(dc);
}

TEST(Gdi, TextExtentsAddUpAndDrawingLeavesWhiteBlackAndGreys) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(24, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FIXED_PITCH, nullptr);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SIZE a{}, b{}, ab{}, kanji{};
    ASSERT_EQ(GetTextExtentPoint32A(dc, "A", 1, &a), TRUE);
    ASSERT_EQ(GetTextExtentPoint32A(dc, "W", 1, &b), TRUE);
    ASSERT_EQ(GetTextExtentPoint32A(dc, "AW", 2, &ab), TRUE);
    ASSERT_EQ(GetTextExtentPoint32A(dc, "\x88\x9f", 2, &kanji), TRUE);
    EXPECT_EQ(ab.cx, a.cx + b.cx);
    EXPECT_GT(a.cx, 0);
    EXPECT_GT(kanji.cx, 0);
    EXPECT_EQ(a.cy, 24) << "a positive height is the cell height";
    EXPECT_EQ(kanji.cy, 24);
    EXPECT_EQ(GetTextExtentPoint32A(dc, "A", -1, &a), FALSE);

    Dib dib(dc, 64, 48);
    HGDIOBJ oldBitmap = SelectObject(dc, dib.bitmap);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT rect{0, 0, 64, 48};
    EXPECT_EQ(DrawTextA(dc, "Ag\n\x88\x9f", -1, &rect, 0), 48) << "two lines of the cell height";
    std::set<uint32_t> odd;
    for (int i = 0; i < 64 * 48; ++i) {
        const uint32_t p = dib.bits[i];
        const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, bl = p & 0xFF;
        if (!(r == g && g == bl) || (p >> 24) != 0) odd.insert(p);
    }
    EXPECT_TRUE(odd.empty()) << "white text on black leaves only greys";
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    EXPECT_EQ(DeleteObject(font), TRUE);
    DeleteObject(dib.bitmap);
    DeleteDC(dc);
}

}  // namespace
