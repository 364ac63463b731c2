/*
 * Shows one line or block of subtitle text from a bound string table. BindTable swaps in a checked
 * copy of the table, Setup builds the cell grid and its margins, SetText copies one string into
 * the grid, and Draw places the grid in the channel; DrawAfterChildren then finishes the font's
 * frame. Setup must come before SetText, which needs both the grid and the left margin. A missing
 * grid, table or channel turns the later calls into no-ops.
 */
#include "game/subtitle_window.h"

#include <cstring>
#include <new>
#include <string>

#include "app/app_alloc.h"
#include "app/display_mode.h"
#include "framework/base/vo_debug.h"
#include "framework/text/ml_bundle.h"
#include "framework/text/ml_text.h"
#include "game/layout_screen.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/font/ka_font.h"
#include "scenegfx/font/ka_font_bundle.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

constexpr int32_t kSubtitleWhite = 7;
// This and the character size are in layout units; Setup converts them to display pixels.
constexpr int32_t kSubtitleRowOffsetY = 30;
constexpr int32_t kSubtitleCharSize = 32;

// Display pixels per layout unit. The window is laid out in the 2D layout's units, but the
// font's quads are pixels of the display channel 70 draws into; the two differ whenever the
// display mode is not the layout's own size (a 1024 x 768 layout taken as pixels of a 640 x 480
// display puts the line below the bottom edge).
void SubtitleLayoutToDisplay(float* scaleX, float* scaleY) {
    uint32_t layoutWidth = 0, layoutHeight = 0, displayWidth = 0, displayHeight = 0;
    App_GetLayoutScreenSize(&layoutWidth, &layoutHeight);
    App_GetDisplayModeSize(&displayWidth, &displayHeight);
    // One unknown size is enough to drop both scales to 1, which also keeps zero out of the
    // divisors. A 1024 x 768 layout on a 640 x 480 display gives 0.625 for both.
    const bool known = layoutWidth > 0 && layoutHeight > 0 && displayWidth > 0 && displayHeight > 0;
    *scaleX = known ? static_cast<float>(displayWidth) / static_cast<float>(layoutWidth) : 1.0f;
    *scaleY = known ? static_cast<float>(displayHeight) / static_cast<float>(layoutHeight) : 1.0f;
}

// A layout length in whole display pixels, at least 1.
int32_t SubtitleDisplayPixels(int32_t length, float scale) {
    // Adding 0.5 before the cast rounds lengths of zero or more to the nearest pixel: 30 * 0.625 =
    // 18.75 becomes 19.25 and is cut to 19.
    const int32_t pixels = static_cast<int32_t>(static_cast<float>(length) * scale + 0.5f);
    return pixels > 0 ? pixels : 1;
}

// Replaces the environment's matrix rather than multiplying into it, so nothing loaded earlier
// carries over.
void SubtitleLoadTranslation(KaEnv* env, float x, float y, float z) {
    KaMatrix matrix;
    KaMatrixIdentity(&matrix);
    const KaVector at{x, y, z, 1.0f};
    KaMatrixSetTranslation(&matrix, &at);
    env->LoadMatrix(&matrix);
}

}  // namespace

CFont::CFont(MlTask* parent, int32_t style) : MlTask(parent), m_Style(style) {
    // The allocation may yield null, so BindTable and DrawAfterChildren test m_Font before using
    // it.
    m_Font = new (std::nothrow) KaFont({}, {}, {}, {});
}

CFont::~CFont() {
    FreeTable();
    // The grid was built with a pointer to m_Font, so it goes before the font.
    delete m_Text;
    delete m_Font;
}

bool CFont::BindTable(const void* table, uint64_t size) {
    // The size is tested before the copy, so the casts to size_t below lose nothing.
    if (table == nullptr || size < 16 || size > UINT32_MAX) {
        VoPrintError("CFont: text table of %llu bytes refused", static_cast<unsigned long long>(size));
        return false;
    }
    // The font works on this private copy, so the caller's table stays unchanged and need not
    // outlive the call.
    void* copy = App_Alloc(static_cast<size_t>(size));
    if (copy == nullptr) {
        VoPrintError("CFont: no memory for a text table of %llu bytes", static_cast<unsigned long long>(size));
        return false;
    }
    std::memcpy(copy, table, static_cast<size_t>(size));
    KaFontBundle parts;
    // Without a font the bundle is still opened, so the strings can be counted and read.
    const bool ok =
        m_Font != nullptr ? KaFontLoadBundle(m_Font, copy, size, &parts) : KaFontBundleOpen(copy, size, &parts);
    if (!ok) {
        VoPrintError("CFont: damaged text table refused; the window keeps its earlier table");
        App_Free(copy);
        return false;
    }
    // The grid may hold text of the earlier table.
    ClearText();
    // The earlier table is given up only once the new one has passed, so no failure path above
    // touches the members.
    FreeTable();
    m_Copy = copy;
    m_StringTable = parts.strings.data;
    m_StringTableSize = parts.strings.size;
    return true;
}

// The string table pointer is cleared with the copy, which makes GetStringCount return 0 and
// SetText ignore any index.
void CFont::FreeTable() {
    App_Free(m_Copy);
    m_Copy = nullptr;
    m_StringTable = nullptr;
    m_StringTableSize = 0;
}

void CFont::Setup(int32_t columns, int32_t rows, float xFactor, float yFactor) {
    // The old grid goes first, so a refused size or a failed allocation leaves the window without
    // one, and SetText, ClearText and Draw then do nothing.
    delete m_Text;
    m_Text = nullptr;
    if (columns <= 0 || rows <= 0 || columns > INT16_MAX || rows > INT16_MAX) {
        VoPrintError("CFont: a text window of %d x %d cells refused", columns, rows);
        return;
    }
    m_Text = new (std::nothrow) MlText(columns, rows, m_Font);
    if (m_Text == nullptr) return;
    float scaleX = 1.0f, scaleY = 1.0f;
    SubtitleLayoutToDisplay(&scaleX, &scaleY);
    m_Text->SetRowOffset(0, SubtitleDisplayPixels(kSubtitleRowOffsetY, scaleY));
    m_Text->SetCharSize(SubtitleDisplayPixels(kSubtitleCharSize, scaleX),
                        SubtitleDisplayPixels(kSubtitleCharSize, scaleY));
    m_Text->SetColorIndex(kSubtitleWhite);
    uint32_t width = 0, height = 0;
    App_GetLayoutScreenSize(&width, &height);
    // The factors are fractions of the screen: a layout 1024 wide with xFactor 0.1 and scale 0.625
    // gives a left margin of 64 pixels, a tenth of a 640 pixel display.
    m_Left = static_cast<float>(width) * xFactor * scaleX;
    m_Top = static_cast<float>(height) * yFactor * scaleY;
}

int32_t CFont::GetStringCount() const { return m_StringTable != nullptr ? MlBundleCount(m_StringTable) : 0; }

void CFont::SetText(int32_t index) {
    // With no table the count is 0, so this test also keeps the null string table from being read.
    if (m_Text == nullptr || index < 0 || index >= GetStringCount()) return;
    // An aligned copy, ended where the entry ends.
    const std::u16string text = MlBundleEntryText(m_StringTable, m_StringTableSize, index);
    m_Text->SetString(text.c_str());
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    // Taking the left margin off twice keeps the same margin on the right: 640 - 2 * 64 leaves 512
    // pixels to centre in.
    m_Text->Center(static_cast<int32_t>(static_cast<float>(width) - 2.0f * m_Left));
    m_OffsetY = 0.0f;
}

void CFont::ClearText() {
    if (m_Text != nullptr) m_Text->Clear();
}

void CFont::Draw() {
    if (m_Text == nullptr || !RenderChannel_IsReady(kSubtitleChannel)) return;
    KaEnv* env = RenderChannel_Select(kSubtitleChannel);
    if (env == nullptr) return;
    SubtitleLoadTranslation(env, 0.0f, 0.0f, kSubtitleDepth);
    m_Text->m_OriginX = m_Left;
    m_Text->m_OriginY = m_Top + m_OffsetY;
    m_Text->m_Z = kSubtitleDepth;
    m_Text->RegisterGlyphs();
    m_Text->Draw();
    // Identity goes back in so that later drawing through this environment is not shifted by the
    // subtitle depth.
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    env->LoadMatrix(&identity);
}

void CFont::DrawAfterChildren() {
    // Only the font is tested, so its frame is ended even when there is no grid or Draw returned
    // early.
    if (m_Font == nullptr) return;
    m_Font->UploadGlyphs();
    m_Font->EndFrame();
}
