// The GDI calls that render effect text into a 32-bit bitmap: device contexts, a solid brush, a
// font, a top-down DIB section, FillRect, DrawTextA and GetTextExtentPoint32A.
//
// Fonts are FreeType faces matched through fontconfig. CreateFontA with SHIFTJIS_CHARSET asks for
// a Japanese face (a fixed-pitch one for FIXED_PITCH, a proportional one for VARIABLE_PITCH);
// text comes in as code page 932 and is converted per call. A positive height is the cell height
// (ascent + descent) as in GDI, a negative one the em height. When no Japanese face can be had,
// extents come from the height (half of it per byte, the height itself per line), nothing is
// drawn, and that is reported once through the debugger output.
//
// Drawing is grey-scale anti-aliased coverage: with TRANSPARENT background mode each pixel moves
// from its value towards the text colour by the glyph's coverage, so white text on black leaves
// white, black and greys whose three channels are equal.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/win32/window_metrics.h"

struct HDC__;
using HDC = HDC__*;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using COLORREF = DWORD;

struct SIZE {
    LONG cx;
    LONG cy;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: rows top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }

inline constexpr int FW_NORMAL = 400;
inline constexpr DWORD ANSI_CHARSET = 0;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD SHIFTJIS_CHARSET = 128;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD DEFAULT_QUALITY = 0;
inline constexpr DWORD ANTIALIASED_QUALITY = 4;
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FIXED_PITCH = 1;
inline constexpr DWORD VARIABLE_PITCH = 2;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_CALCRECT = 0x400;

// The window that has the focus; null while none exists (GetDC then answers a screen DC).
HWND GetActiveWindow();
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// A memory DC with a 1x1 bitmap, a white brush and the stock font selected.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBRUSH CreateSolidBrush(COLORREF colour);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
// 32-bpp BI_RGB only; *bits receives the pixels (DWORDs 0x00RRGGBB, zeroed). Null otherwise.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Returns the object it replaced in the DC; null for a null DC or object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Stock objects and objects still selected stay alive (FALSE for the latter, as GDI answers).
BOOL DeleteObject(HGDIOBJ object);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF colour);
// Lines break at line feeds; nothing is wrapped. Returns the height of the text drawn.
int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);

namespace win32 {

// Whether a Japanese face answers fonts of this pitch (DEFAULT_PITCH, FIXED_PITCH, VARIABLE_PITCH).
bool HasJapaneseFace(DWORD pitch);

}  // namespace win32
