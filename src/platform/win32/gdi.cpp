/*
 * Device contexts, brushes, fonts and bitmaps live on the heap here, and a handle is simply the
 * object's address, cast back by FromHandle. A new DC starts with shared stock objects;
 * SelectObject swaps another in by its kind and moves the selection counts, which DeleteObject
 * checks before it frees anything. Fills go straight to the pixels of the selected bitmap, while
 * text calls check their arguments here and pass on to MeasureText and DrawTextLines. To free a
 * selected object, first select another in its place or delete the DC.
 */
#include "platform/win32/gdi.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/gdi_objects.h"

namespace win32::gdi {

// The address must be that of the Object base, so code that makes a handle converts to Object*
// before the cast. Nothing is looked up: the handle has to be null or belong to a living object.
Object* FromHandle(HGDIOBJ handle) {
    return reinterpret_cast<Object*>(handle);
}

DeviceContext* FromHandle(HDC handle) {
    return reinterpret_cast<DeviceContext*>(handle);
}

namespace {

HGDIOBJ GdiHandle(Object* object) {
    return reinterpret_cast<HGDIOBJ>(object);
}

// Made on first use and shared by every DC; the stock flag makes DeleteObject refuse it.
Brush* GdiStockBrush() {
    static Brush* brush = [] {
        auto* b = new Brush();
        b->stock = true;
        b->colour = RGB(255, 255, 255);
        return b;
    }();
    return brush;
}

Bitmap* GdiStockBitmap() {
    static Bitmap* bitmap = [] {
        auto* b = new Bitmap();
        b->stock = true;
        return b;
    }();
    return bitmap;
}

void GdiHold(Object* object) {
    if (object != nullptr) ++object->selections;
}

void GdiDrop(Object* object) {
    // The test for 0 is needed because new DCs take the stock objects without GdiHold, so dropping
    // one of those may find no selection to take back.
    if (object != nullptr && object->selections > 0) --object->selections;
}

// The one DC GetDC answers: text is never drawn on the window itself.
DeviceContext* GdiScreenContext() {
    static DeviceContext* dc = [] {
        auto* d = new DeviceContext();
        d->brush = GdiStockBrush();
        d->font = StockFont();
        d->bitmap = GdiStockBitmap();
        return d;
    }();
    return dc;
}

}  // namespace

// Its face stays null, so text in this font is measured from the height of 16, or 8 per byte, and
// is not drawn.
Font* StockFont() {
    static Font* font = [] {
        auto* f = new Font();
        f->stock = true;
        f->height = 16;
        return f;
    }();
    return font;
}

}  // namespace win32::gdi

namespace wgdi = win32::gdi;

HWND GetActiveWindow() {
    return nullptr;
}

// Each caller gets the same DC whatever the window, so a colour or object set on it stays for the
// next caller; ReleaseDC frees nothing.
HDC GetDC(HWND) {
    return reinterpret_cast<HDC>(wgdi::GdiScreenContext());
}

int ReleaseDC(HWND, HDC dc) {
    return dc != nullptr ? 1 : 0;
}

HDC CreateCompatibleDC(HDC) {
    auto* dc = new wgdi::DeviceContext();
    // Marks the DC as one that DeleteDC may free; the shared screen DC leaves this false and is
    // refused.
    dc->memory = true;
    dc->brush = wgdi::GdiStockBrush();
    dc->font = wgdi::StockFont();
    dc->bitmap = wgdi::GdiStockBitmap();
    return reinterpret_cast<HDC>(dc);
}

BOOL DeleteDC(HDC handle) {
    wgdi::DeviceContext* dc = wgdi::FromHandle(handle);
    if (dc == nullptr || !dc->memory) return FALSE;
    // The objects outlive the DC. Giving up its selections is what lets DeleteObject free them
    // afterwards.
    wgdi::GdiDrop(dc->brush);
    wgdi::GdiDrop(dc->font);
    wgdi::GdiDrop(dc->bitmap);
    delete dc;
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto* brush = new wgdi::Brush();
    brush->colour = colour & 0x00FFFFFFu;
    return wgdi::GdiHandle(brush);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    if (bits != nullptr) *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biPlanes != 1)
        return nullptr;
    const int64_t width = h.biWidth;
    // Widened before the sign change, because the negative of the smallest 32-bit height does not
    // fit in 32 bits. The product checked below fits in 64 bits as well; its limit of 67108864
    // pixels just admits 8192 by 8192.
    const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
    // Bottom-up sections are not needed by any caller; refusing them keeps the row order single.
    if (width <= 0 || height <= 0 || h.biHeight > 0 || width * height > (int64_t{1} << 26)) return nullptr;
    auto* bitmap = new wgdi::Bitmap();
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    bitmap->pixels.assign(static_cast<size_t>(width * height), 0);
    // The caller writes straight into the bitmap's vector, so this pointer is good only until
    // DeleteObject frees the bitmap, and the vector must not be resized before then.
    if (bits != nullptr) *bits = bitmap->pixels.data();
    return wgdi::GdiHandle(bitmap);
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ objectHandle) {
    wgdi::DeviceContext* dc = wgdi::FromHandle(handle);
    wgdi::Object* object = wgdi::FromHandle(objectHandle);
    if (dc == nullptr || object == nullptr) return nullptr;
    wgdi::Object* previous = nullptr;
    // The kind picks the slot and makes the static_cast valid; a DC holds one object of each kind.
    switch (object->kind) {
        case wgdi::ObjectKind::Brush:
            previous = dc->brush;
            dc->brush = static_cast<wgdi::Brush*>(object);
            break;
        case wgdi::ObjectKind::Font:
            previous = dc->font;
            dc->font = static_cast<wgdi::Font*>(object);
            break;
        case wgdi::ObjectKind::Bitmap:
            previous = dc->bitmap;
            dc->bitmap = static_cast<wgdi::Bitmap*>(object);
            break;
    }
    wgdi::GdiHold(object);
    wgdi::GdiDrop(previous);
    // Callers keep this handle to select the old object again before they delete the new one.
    return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL DeleteObject(HGDIOBJ handle) {
    wgdi::Object* object = wgdi::FromHandle(handle);
    // A count above 0 means some DC still points at the object, and freeing it would leave that
    // pointer dangling.
    if (object == nullptr || object->stock || object->selections > 0) return FALSE;
    delete object;
    return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    wgdi::DeviceContext* dc = wgdi::FromHandle(handle);
    wgdi::Object* object = wgdi::FromHandle(brushHandle);
    if (dc == nullptr || rect == nullptr || object == nullptr || object->kind != wgdi::ObjectKind::Brush) return 0;
    wgdi::Bitmap* bitmap = dc->bitmap;
    const COLORREF c = static_cast<wgdi::Brush*>(object)->colour;
    // A COLORREF has red in its low byte and a pixel has blue there, so the two are swapped:
    // RGB(255, 128, 0) is 0x000080FF and becomes 0x00FF8000.
    const uint32_t pixel = (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    const int left = std::max<LONG>(rect->left, 0), right = std::min<LONG>(rect->right, bitmap->width);
    const int top = std::max<LONG>(rect->top, 0), bottom = std::min<LONG>(rect->bottom, bitmap->height);
    for (int y = top; y < bottom; ++y)
        std::fill(bitmap->pixels.begin() + ptrdiff_t(y) * bitmap->width + left,
                  bitmap->pixels.begin() + ptrdiff_t(y) * bitmap->width + right, pixel);
    return 1;
}

int SetBkMode(HDC handle, int mode) {
    wgdi::DeviceContext* dc = wgdi::FromHandle(handle);
    // Both valid modes are non-zero, so 0 can only mean failure.
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
    wgdi::DeviceContext* dc = wgdi::FromHandle(handle);
    // Stored colours have their top byte masked off, so this value cannot be mistaken for a
    // previous colour.
    if (dc == nullptr) return 0xFFFFFFFFu;
    const COLORREF previous = dc->textColour;
    dc->textColour = colour & 0x00FFFFFFu;
    return previous;
}

int DrawTextA(HDC handle, LPCSTR text, int length, RECT* rect, UINT) {
    wgdi::DeviceContext* dc = wgdi::FromHandle(handle);
    if (dc == nullptr || text == nullptr || rect == nullptr) return 0;
    // A negative length means the text ends at its null byte; GetTextExtentPoint32A refuses one
    // instead.
    if (length < 0) length = static_cast<int>(std::strlen(text));
    return wgdi::DrawTextLines(dc, text, length, *rect);
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size) {
    wgdi::DeviceContext* dc = wgdi::FromHandle(handle);
    if (dc == nullptr || text == nullptr || size == nullptr || length < 0) return FALSE;
    *size = wgdi::MeasureText(dc->font, text, length);
    return TRUE;
}
