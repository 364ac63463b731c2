/*
 * Shows compositor images through a small state machine with three levels: 0 lists passes, 1 shows
 * the picked pass with its inputs, 2 shows the picked input. Update rebuilds the thumbnails from
 * scratch, reads the cursor once and tests each cell as it is added; Draw then paints what Update
 * left. A pick writes only m_NextLevel, which becomes m_Level at the next Update. The way back
 * down is clearing the viewer flag of the selected technique. The managers are held as plain
 * pointers and must outlive their use here.
 */
#include "render/compositor/render_target_viewer.h"

#include "app/display_mode.h"
#include "app/mouse_input.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_mgr.h"
#include "render/render_channel_services.h"
#include "scenegfx/font/ka_debug_text.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"

namespace {

RenderTargetViewer* g_RenderTargetViewer = nullptr;

constexpr int32_t kViewerPickButton = 1;

void ViewerDrawQuad(KaTextureSurface* texture, float left, float top, float right, float bottom, float depth) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    KaPrimBegin();
    KaPrimSetType(3, 0);
    KaPrimSetTexAttrib(0);
    KaPrimSetTexture(texture);
    KaPrimVertexPCT quad[4];
    for (int32_t i = 0; i < 4; ++i) {
        // Bit 0 of i picks the right edge and bit 1 the bottom one, giving top left, top right,
        // bottom left, bottom right. For i = 2 the corner is left, bottom with texture coordinates
        // 0, 1.
        const bool atRight = (i & 1) != 0, atBottom = (i & 2) != 0;
        quad[i] = {atRight ? right : left, atBottom ? bottom : top, depth, atRight ? 1.0f : 0.0f,
                   atBottom ? 1.0f : 0.0f, 0xFFFFFFFFu};
    }
    KaPrimAddVerticesPCT(quad, 4, 4, &identity);
    KaPrimEnd();
}

}  // namespace

RenderTargetViewer::RenderTargetViewer() {
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    // Whole cells only: 1920 x 1080 gives 15 columns and 8 rows. The size is read once, so a later
    // change of display mode does not alter the grid of an existing viewer.
    m_Columns = static_cast<int32_t>(width / kRenderTargetViewerCell);
    m_Rows = static_cast<int32_t>(height / kRenderTargetViewerCell);
}

void RenderTargetViewer::AddThumbnail(const std::string& label, KaTextureSurface* texture) {
    m_Thumbnails.push_back({texture, label, m_NextColumn * kRenderTargetViewerCell, m_NextRow * kRenderTargetViewerCell});
    // The row wraps after its last column: with 15 columns the sixteenth thumbnail goes to x = 0,
    // y = 128.
    if (m_NextColumn + 1 == m_Columns) {
        ++m_NextRow;
        m_NextColumn = 0;
    } else {
        ++m_NextColumn;
    }
}

bool RenderTargetViewer::IsCellPicked(const RenderTargetThumbnail& thumbnail) const {
    if (!MouseInput::IsButtonPressed(kViewerPickButton)) return false;
    const float left = static_cast<float>(thumbnail.x), top = static_cast<float>(thumbnail.y);
    const float size = static_cast<float>(kRenderTargetViewerCell);
    // Strict on all four sides, so a cursor exactly on the line between two cells picks neither,
    // and one press cannot pick both.
    return left < m_CursorX && m_CursorX < left + size && top < m_CursorY && m_CursorY < top + size;
}

// The selected pass's technique still listed with its viewer flag; a pass whose technique has
// left the list counts as unflagged (its pointer is not followed).
bool RenderTargetViewer::SelectedTechniqueFlagged() const {
    // Unlike ListPasses this does not ask whether the technique or pass is enabled, so a selection
    // stays when either is disabled after the pick.
    for (const CompositorManager* manager : m_Managers) {
        for (int32_t t = 0; t < manager->GetTechniqueCount(); ++t) {
            const CompositionTechnique* technique = manager->GetTechniqueAt(t);
            for (int32_t p = 0; p < technique->GetPassCount(); ++p)
                if (technique->GetPass(p) == m_SelectedPass) return technique->GetViewerFlag() != 0;
        }
    }
    return false;
}

void RenderTargetViewer::ListPasses() {
    for (const CompositorManager* manager : m_Managers) {
        for (int32_t t = 0; t < manager->GetTechniqueCount(); ++t) {
            const CompositionTechnique* technique = manager->GetTechniqueAt(t);
            if (technique->IsEnabled() == 0 || technique->GetViewerFlag() == 0) continue;
            int32_t listed = 0;
            for (int32_t p = 0; p < technique->GetPassCount(); ++p) {
                CompositionPass* pass = technique->GetPass(p);
                if (!pass->IsEnabled()) continue;
                // The number counts enabled passes, not positions in the technique: with the
                // middle one of three disabled, the labels end in Pass0 and Pass1.
                const std::string label =
                    std::string("[") + technique->GetName() + "]" + "Pass" + std::to_string(listed++);
                AddThumbnail(label, RenderChannel_GetTexture(pass->GetOutputChannel(), 0));
                if (IsCellPicked(m_Thumbnails.back())) {
                    m_SelectedPass = pass;
                    m_SelectedPassLabel = label;
                    m_NextLevel = 1;
                }
            }
        }
    }
}

void RenderTargetViewer::ListInputs() {
    // Must come before the loop, which follows m_SelectedPass. When it fails, this frame has no
    // thumbnails and the next Update lists the passes again.
    if (!SelectedTechniqueFlagged()) {
        m_SelectedPass = nullptr;
        m_SelectedPassLabel.clear();
        m_NextLevel = 0;
        return;
    }
    for (int32_t i = 0; i < m_SelectedPass->GetInputCount(); ++i) {
        const std::string label = "Texture" + std::to_string(i);
        AddThumbnail(label, m_SelectedPass->GetInput(i).texture);
        if (IsCellPicked(m_Thumbnails.back())) {
            m_SelectedInput = i;
            m_SelectedInputLabel = label;
            m_NextLevel = 2;
        }
    }
}

void RenderTargetViewer::Update() {
    m_Thumbnails.clear();
    m_NextColumn = m_NextRow = 0;
    MouseInputPoint cursor{};
    MouseInput::GetCursorPosition(&cursor);
    m_CursorX = cursor.x;
    m_CursorY = cursor.y;
    m_Level = m_NextLevel;
    if (m_Level == 0) {
        ListPasses();
    } else if (m_Level == 1) {
        ListInputs();
    } else if (m_Level == 2 && !SelectedTechniqueFlagged()) {
        m_SelectedInput = -1;
        m_SelectedInputLabel.clear();
        m_NextLevel = 1;
    }
}

void RenderTargetViewer::Draw() {
    RenderChannel_Select(kRenderTargetViewerChannel);
    // Both levels are needed. In the frame of the pick they are 1 and 2, and the pass with its
    // input thumbnails is still shown. Once Update has dropped the input they are 2 and 1, and
    // m_SelectedInput is -1, which must not reach GetInput.
    const bool showingInput = m_Level == 2 && m_NextLevel == 2;
    // A pass whose technique left the list is not drawn (its pointer is not followed).
    if (m_SelectedPass != nullptr && SelectedTechniqueFlagged()) {
        uint32_t width = 0, height = 0;
        App_GetDisplayModeSize(&width, &height);
        KaTextureSurface* texture = showingInput ? m_SelectedPass->GetInput(m_SelectedInput).texture
                                                 : RenderChannel_GetTexture(m_SelectedPass->GetOutputChannel(), 0);
        ViewerDrawQuad(texture, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 1.0f);
        const std::string label = showingInput ? m_SelectedPassLabel + " : " + m_SelectedInputLabel : m_SelectedPassLabel;
        KaDebugPrintf(0, static_cast<int32_t>(height) - 16, "%s", label.c_str());
    }
    if (showingInput) return;
    for (const RenderTargetThumbnail& thumbnail : m_Thumbnails) {
        const float x = static_cast<float>(thumbnail.x), y = static_cast<float>(thumbnail.y);
        const float size = static_cast<float>(kRenderTargetViewerCell);
        ViewerDrawQuad(thumbnail.texture, x, y, x + size, y + size, 0.0f);
        KaDebugPrintf(thumbnail.x, thumbnail.y, "%s", thumbnail.label.c_str());
    }
}

RenderTargetViewer* RenderTargetViewer_Get() {
    // The constructor reads the display size, so the first call belongs after the display mode is
    // set.
    if (g_RenderTargetViewer == nullptr) g_RenderTargetViewer = new RenderTargetViewer();
    return g_RenderTargetViewer;
}

void RenderTargetViewer_Destroy() {
    delete g_RenderTargetViewer;
    // Cleared so that a later RenderTargetViewer_Get builds a new viewer. That one starts without
    // managers, which have to be added again.
    g_RenderTargetViewer = nullptr;
}
