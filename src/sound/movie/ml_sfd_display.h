// Puts fetched movie frames into textures of the scene layer: one 32-bit RGB texture, or Y, U
// and V luminance textures (and an alpha plane for alpha-full movies); draws the RGB texture as
// a screen-space quad.
#pragma once

#include <cstdint>

#include "sound/movie/ml_sfd_control.h"

class KaEnv;
class KaTextureSurface;

inline constexpr uint32_t MLSFD_TEXTURE_PLANE = 0xF2000010u;
inline constexpr uint32_t MLSFD_TEXTURE_RGB = 0xF2000004u;

class MlSfdDisplay : public virtual MlSfdControl {
public:
    MlSfdDisplay();
    ~MlSfdDisplay() override;

    virtual void Draw();
    void ReleaseFrameResources() override;
    int32_t CreateFrameResources() override;
    void OnFrame(MWPLY player, const MwsfdFrmObj* frame) override;

    void SetEnv(KaEnv* env) { m_Env = env; }
    KaEnv* GetEnv() const { return m_Env; }
    void SetPos(const float* xyzw);
    const float* GetPos() const { return m_Pos; }
    void SetSortGroup(int32_t group) { m_SortGroup = group; }
    int32_t GetSortGroup() const { return m_SortGroup; }
    void SetColor(uint32_t colour);
    void SetVertexColor(uint32_t colour, int32_t corner);
    // -1 for a corner above 3.
    int32_t GetVertexColor(int32_t corner) const;
    void SetWidth(float width) { m_Width = width; }
    void SetHeight(float height) { m_Height = height; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    void SetFilter(int32_t filter) { m_Filter = filter; }
    int32_t GetFilter() const { return m_Filter; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    // The quad is translucent unless the movie is opaque and every corner's alpha is 255.
    bool IsTranslucent() const;
    // The quad's settings as a debug-text block, like the control's status blocks.
    void DrawDisplayStatus(int32_t x, int32_t y, int32_t lineHeight, int32_t charSize) const;

    // The client reads the textures and sets the plane flag directly.
    KaTextureSurface* m_MainTexture = nullptr;  // RGB, or the Y plane
    uint8_t* m_RgbBuffer = nullptr;
    KaTextureSurface* m_UTexture = nullptr;
    KaTextureSurface* m_VTexture = nullptr;
    KaTextureSurface* m_AlphaTexture = nullptr;
    int32_t m_PlaneFlag = 0;

private:
    int32_t FrameWidth() const;
    int32_t FrameHeight() const;
    void CopyRgb(MWPLY player, const MwsfdFrmObj* frame);
    void CopyPlanes(const MwsfdFrmObj* frame);

    float m_Width;
    float m_Height;
    float m_Pos[4] = {0.0f, 0.0f, -10.0f, 0.0f};
    uint32_t m_Colors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    KaEnv* m_Env = nullptr;
    int32_t m_Filter = 1;
    int32_t m_SortGroup = 127;
    int32_t m_BlendMode = 3;
};
