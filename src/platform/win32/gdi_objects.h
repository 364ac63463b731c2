// The objects behind the GDI handles, shared by the object and the text files of the GDI unit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/gdi.h"

namespace win32::gdi {

struct FontFace;

enum class ObjectKind { Brush, Font, Bitmap };

struct Object {
    explicit Object(ObjectKind k) : kind(k) {}
    virtual ~Object() = default;
    ObjectKind kind;
    bool stock = false;
    int selections = 0;  // DCs holding it
};

struct Brush : Object {
    Brush() : Object(ObjectKind::Brush) {}
    COLORREF colour = 0;
};

struct Font : Object {
    Font() : Object(ObjectKind::Font) {}
    ~Font() override;
    int height = 0;               // requested, as CreateFontA got it
    DWORD pitch = DEFAULT_PITCH;  // low two bits of the pitch-and-family value
    FontFace* face = nullptr;     // null: no face could be had
};

struct Bitmap : Object {
    Bitmap() : Object(ObjectKind::Bitmap) {}
    int width = 1;
    int height = 1;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(1, 0);
};

struct DeviceContext {
    Brush* brush = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr;
    COLORREF textColour = 0;
    int backgroundMode = OPAQUE;
    bool memory = false;
};

Object* FromHandle(HGDIOBJ handle);
DeviceContext* FromHandle(HDC handle);
Font* StockFont();

// Text drawing over the DC's font and bitmap (gdi_text.cpp).
SIZE MeasureText(const Font* font, const char* text, int length);
int DrawTextLines(DeviceContext* dc, const char* text, int length, const RECT& rect);

}  // namespace win32::gdi
