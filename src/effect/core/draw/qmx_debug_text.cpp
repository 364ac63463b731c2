/*
 * Shows printf-style debug text through the global basic font, whose glyph sheet is rendered here
 * at run time and loaded as a texture list. Prints do nothing until a basic font exists.
 */
#include <cstdarg>
#include <cstdio>

#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_basic_font.h"
#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/draw/qmx_font.h"

namespace {

QmxFont* g_DebugTextFont = nullptr;
QmTextureList* g_DebugTextList = nullptr;

constexpr int32_t kDebugTextBuffer = 1024;
constexpr int32_t kDebugTextFontHeight = 32;

}  // namespace

void QmxDebugPrint(int32_t column, int32_t row, const char* format, ...) {
    if (QmxGetBasicFont() == nullptr || format == nullptr) return;
    char text[kDebugTextBuffer];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 1023 characters and the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    QmxBasicFontPrintCell(column, row, -1.0f, text);
}

void QmxDebugSetFontSize(float width, float height) {
    QmxBasicFontSetCellSize(width * 2.0f, height);
}

int32_t QmxDebugTextOpen() {
    if (g_DebugTextFont != nullptr) return 1;
    auto* font = new QmxFont(0);
    if (font == nullptr || font->IsFailed()) {
        delete font;
        return 0;
    }
    font->GetFontObject()->SetPitch(1);
    font->GetFontObject()->SetHeight(kDebugTextFontHeight);
    font->SetText(kQmxBasicFontSheet);
    auto* list = new QmTextureList();
    if (list == nullptr || list->LoadFromData(font->GetImage(), font->GetImageSize(), nullptr) == 0) {
        delete list;
        delete font;
        return 0;
    }
    // Stored only once both steps have worked, so a failed open leaves the pointers null and can
    // be tried again.
    g_DebugTextFont = font;
    g_DebugTextList = list;
    QmxCreateBasicFont(list, nullptr, nullptr, nullptr, nullptr);
    QmxBasicFontSetCellSize(16.0f, 12.0f);
    return 1;
}

void QmxDebugTextClose() {
    // The basic font goes first because it uses the list without owning it. A second close finds
    // null pointers and deletes nothing.
    QmxDestroyBasicFont();
    delete g_DebugTextList;
    g_DebugTextList = nullptr;
    delete g_DebugTextFont;
    g_DebugTextFont = nullptr;
}
