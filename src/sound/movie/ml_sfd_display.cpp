/*
 * Turns the player's pictures into textures and draws the main one as a quad. The control's Start
 * calls CreateFrameResources once the parameters are known, OnFrame then copies each picture, and
 * Draw works only after the first has arrived. Pictures take one of two paths, separate Y, U and V
 * planes or a conversion to ARGB, chosen by the buffer format and m_PlaneFlag. The same choice has
 * to hold when the textures are made and when they are filled.
 */
#include "sound/movie/ml_sfd_display.h"

#include <cstring>

#include "framework/base/vo_error_trap.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/texture/xw_texture.h"

namespace {

constexpr uint32_t kDisplayAttrSet = 0x800u;
constexpr uint32_t kDisplayAttrClear = 0x40u;
constexpr int32_t kDisplayDrawType = 3;
constexpr int32_t kDisplayClampUV = 3;
constexpr int32_t kDisplayQuad = 4;

// A surface of the layer whose record then gets a dynamic one-level texture of that format.
KaTextureSurface* DisplayMakeTexture(int32_t width, int32_t height, uint32_t kind, D3DFORMAT format) {
    // The caller owns the surface returned and gives it up through DisplayDropTexture; on failure
    // the surface is released here and null comes back.
    auto* surface = new KaTextureSurface(width, height, kind, nullptr, 0);
    XwTexture* record = surface->GetUnit() != nullptr ? KaGetXwTexture(surface->GetUnit()) : nullptr;
    if (record == nullptr || xwCreateTexture(record, uint32_t(width), uint32_t(height), 1, D3DUSAGE_DYNAMIC, format,
                                             D3DPOOL_DEFAULT, 1, 1, 0, 0, 1) != 1) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

// The texture is released first because its record is reached through the surface. The caller's
// pointer is nulled, so a repeated drop does nothing.
void DisplayDropTexture(KaTextureSurface*& surface) {
    if (surface != nullptr) {
        XwTexture* record = surface->GetUnit() != nullptr ? KaGetXwTexture(surface->GetUnit()) : nullptr;
        if (record != nullptr) xwReleaseTexture(record);
        surface->Release();
    }
    surface = nullptr;
}

// Copies rows into level 0 of the surface's texture; a failed lock is an invariant failure.
void DisplayCopyRows(KaTextureSurface* surface, const uint8_t* source, int32_t sourcePitch, int32_t rowBytes,
                     int32_t rows) {
    IDirect3DTexture9* texture = xwGetRecordTexture(KaGetXwTexture(surface->GetUnit()));
    D3DLOCKED_RECT locked{};
    if (texture == nullptr || texture->LockRect(0, &locked, nullptr, 0) != D3D_OK)
        VoErrorTrap("[mlsfd]err: texture lock fail.\n");
    auto* dest = static_cast<uint8_t*>(locked.pBits);
    // The texture's rows may be padded, so source and destination advance by their own pitches. A
    // 100-byte row in a texture with a pitch of 128 copies 100 bytes, and the next row starts 128
    // bytes on.
    const int32_t copy = rowBytes < locked.Pitch ? rowBytes : locked.Pitch;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(dest + size_t(y) * size_t(locked.Pitch), source + size_t(y) * size_t(sourcePitch), size_t(copy));
    if (texture->UnlockRect(0) != D3D_OK) VoErrorTrap("[mlsfd]err: texture unlock fail.\n");
}

}  // namespace

// The quad covers the whole screen by default; this size is separate from the movie's picture
// size.
MlSfdDisplay::MlSfdDisplay() : m_Width(KaGetScreenWidth()), m_Height(KaGetScreenHeight()) {
    m_Tag = MLSFD_TAG_DISPLAY;
}

MlSfdDisplay::~MlSfdDisplay() {
    ReleaseFrameResources();
    m_Tag = VO_TAG_DEAD;
}

int32_t MlSfdDisplay::FrameWidth() const {
    return GetPlayerParams().max_width;
}

// With full alpha the picture holds the colour image above an alpha image of the same size, so a
// coded height of 960 gives 480 visible rows.
int32_t MlSfdDisplay::FrameHeight() const {
    const MwsfdCrePrm& p = GetPlayerParams();
    return p.compo_mode == MWD_COMPO_ALPHFULL ? p.max_height / 2 : p.max_height;
}

// Leaves every pointer null, so it can run before each Start, on release and again in the
// destructor.
void MlSfdDisplay::ReleaseFrameResources() {
    DisplayDropTexture(m_MainTexture);
    DisplayDropTexture(m_UTexture);
    DisplayDropTexture(m_VTexture);
    DisplayDropTexture(m_AlphaTexture);
    VoMemFree(m_RgbBuffer);
    m_RgbBuffer = nullptr;
}

// On failure, whatever was already made stays in the members until the next ReleaseFrameResources.
int32_t MlSfdDisplay::CreateFrameResources() {
    const MwsfdCrePrm& p = GetPlayerParams();
    if (p.buf_fmt < 0 || p.buf_fmt > MWD_BUFFMT_YCC420_PLANE) VoErrorTrap("[mlsfd]err: unknown buffer format.\n");
    const int32_t w = FrameWidth(), h = FrameHeight();
    if (w <= 0 || h <= 0) return 0;
    if (p.buf_fmt == MWD_BUFFMT_YCC420_PLANE && m_PlaneFlag != 0) {
        m_MainTexture = DisplayMakeTexture(w, h, MLSFD_TEXTURE_PLANE, D3DFMT_L8);
        // Colour is stored at half the width and height: a 640x480 picture has U and V planes of
        // 320x240.
        m_UTexture = DisplayMakeTexture(w / 2, h / 2, MLSFD_TEXTURE_PLANE, D3DFMT_L8);
        m_VTexture = DisplayMakeTexture(w / 2, h / 2, MLSFD_TEXTURE_PLANE, D3DFMT_L8);
        if (p.compo_mode == MWD_COMPO_ALPHFULL) m_AlphaTexture = DisplayMakeTexture(w, h, MLSFD_TEXTURE_PLANE, D3DFMT_L8);
        const bool ok = m_MainTexture != nullptr && m_UTexture != nullptr && m_VTexture != nullptr &&
                        (p.compo_mode != MWD_COMPO_ALPHFULL || m_AlphaTexture != nullptr);
        return ok ? 1 : 0;
    }
    m_MainTexture = DisplayMakeTexture(w, h, MLSFD_TEXTURE_RGB, D3DFMT_A8R8G8B8);
    if (m_MainTexture == nullptr) return 0;
    // Holds one converted picture at four bytes a pixel, 1228800 bytes for 640x480.
    m_RgbBuffer = static_cast<uint8_t*>(VoMemAlloc(size_t(w) * size_t(h) * 4));
    return m_RgbBuffer != nullptr ? 1 : 0;
}

void MlSfdDisplay::OnFrame(MWPLY player, const MwsfdFrmObj* frame) {
    if (frame == nullptr || frame->buf_fmt <= 0 || frame->buf_fmt > MWD_BUFFMT_YCC420_PLANE) return;
    // Must match the choice made in CreateFrameResources; otherwise the chosen copy finds a
    // texture or buffer missing and returns without copying.
    if (frame->buf_fmt == MWD_BUFFMT_YCC420_PLANE && m_PlaneFlag != 0)
        CopyPlanes(frame);
    else
        CopyRgb(player, frame);
}

void MlSfdDisplay::CopyRgb(MWPLY player, const MwsfdFrmObj* frame) {
    if (m_MainTexture == nullptr || m_RgbBuffer == nullptr) return;
    // Four bytes a pixel in the kit's output, the buffer and the texture alike.
    const int32_t pitch = FrameWidth() * 4;
    const int32_t rows = FrameHeight();
    // The kit needs the layout before it converts. Pitch times rows is exactly the size of
    // m_RgbBuffer, so a change to either one must be made in both places.
    mwPlyFxSetOutBufPitchHeight(player, pitch, rows);
    mwPlyFxCnvFrmARGB8888(player, frame, m_RgbBuffer);
    DisplayCopyRows(m_MainTexture, m_RgbBuffer, pitch, pitch, rows);
}

void MlSfdDisplay::CopyPlanes(const MwsfdFrmObj* frame) {
    if (m_MainTexture == nullptr || m_UTexture == nullptr || m_VTexture == nullptr) return;
    MwsfdYuvPlanes planes{};
    mwPlyCalcYuvPlanes(frame->bufadr, frame->width, frame->height, &planes);
    if (planes.y == nullptr) return;
    const bool alphaFull = GetPlayerParams().compo_mode == MWD_COMPO_ALPHFULL;
    // Never more rows or bytes than the textures were made for.
    int32_t rows = alphaFull ? frame->height / 2 : frame->height;
    if (rows > FrameHeight()) rows = FrameHeight();
    int32_t width = frame->width < FrameWidth() ? frame->width : FrameWidth();
    DisplayCopyRows(m_MainTexture, planes.y, planes.y_pitch, width, rows);
    DisplayCopyRows(m_UTexture, planes.u, planes.uv_pitch, width / 2, rows / 2);
    DisplayCopyRows(m_VTexture, planes.v, planes.uv_pitch, width / 2, rows / 2);
    if (alphaFull && m_AlphaTexture != nullptr) {
        // The alpha image starts halfway down the Y plane: with a height of 960 and a pitch of
        // 640, that is 480 * 640 = 307200 bytes in. The offset uses the picture's own height, not
        // the limited row count.
        const int32_t half = frame->height / 2;
        DisplayCopyRows(m_AlphaTexture, planes.y + size_t(half) * size_t(planes.y_pitch), planes.y_pitch, width,
                        rows);
    }
}

// Null keeps the old position; Draw uses only the first three values.
void MlSfdDisplay::SetPos(const float* xyzw) {
    if (xyzw != nullptr) std::memcpy(m_Pos, xyzw, sizeof m_Pos);
}

void MlSfdDisplay::SetColor(uint32_t colour) {
    for (uint32_t& c : m_Colors) c = colour;
}

// Corner 0 lies at the position itself, 1 adds the height, 2 the width and 3 both. Other numbers
// are ignored.
void MlSfdDisplay::SetVertexColor(uint32_t colour, int32_t corner) {
    if (corner >= 0 && corner < 4) m_Colors[corner] = colour;
}

// A wrong corner gives -1, which is also how the colour 0xFFFFFFFF reads.
int32_t MlSfdDisplay::GetVertexColor(int32_t corner) const {
    return corner >= 0 && corner < 4 ? int32_t(m_Colors[corner]) : -1;
}

// The top byte of a colour is its alpha, so a single corner of 0x80FFFFFF is enough to make the
// whole quad translucent.
bool MlSfdDisplay::IsTranslucent() const {
    if (GetPlayerParams().compo_mode != MWD_COMPO_OPAQ) return true;
    for (uint32_t c : m_Colors)
        if ((c >> 24) != 0xFF) return true;
    return false;
}

void MlSfdDisplay::Draw() {
    if (IsFailed() || !IsReady()) return;
    // Kept so that the caller's environment can be put back at the end.
    KaEnv* previous = KaGetCurrentEnv();
    if (m_Env != nullptr) KaSetCurrentEnv(m_Env);
    KaEnv* env = KaGetCurrentEnv();
    if (env == nullptr) return;
    // The attribute changes below apply to this quad only, because PopAttr restores the previous
    // state.
    env->PushAttr();
    KaAttr* attr = env->CopyAttrOnWrite();
    if (attr != nullptr) {
        attr->flags0 = (attr->flags0 | kDisplayAttrSet) & ~kDisplayAttrClear;
        attr->flags1 = 0;
        attr->SetBlendMode(uint8_t(m_BlendMode));
        attr->layer = uint16_t(m_SortGroup);
        attr->SetTexFilter(uint8_t(m_Filter & 7));
    }
    KaMatrix* top = env->PushMatrix();
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // Replaces the matrix on top of the stack, so the caller's transform does not move the quad.
    if (top != nullptr) *top = identity;
    if (KaPrimBegin() != 0) {
        const float x = m_Pos[0], y = m_Pos[1], z = m_Pos[2];
        const KaPrimVertexPCT quad[4] = {
            {x, y, z, 0.0f, 0.0f, m_Colors[0]},
            {x, y + m_Height, z, 0.0f, 1.0f, m_Colors[1]},
            {x + m_Width, y, z, 1.0f, 0.0f, m_Colors[2]},
            {x + m_Width, y + m_Height, z, 1.0f, 1.0f, m_Colors[3]},
        };
        KaPrimSetType(kDisplayDrawType, IsTranslucent() ? 1 : 0);
        KaPrimSetTexAddress(kDisplayClampUV);
        KaPrimSetTexture(m_MainTexture);
        KaPrimAddVerticesPCT(quad, 4, kDisplayQuad, &identity);
        KaPrimEnd();
    }
    // The pops undo the pushes in reverse order and run even when KaPrimBegin refuses, which keeps
    // both stacks balanced.
    env->PopMatrix();
    env->PopAttr();
    KaSetCurrentEnv(previous);
}
