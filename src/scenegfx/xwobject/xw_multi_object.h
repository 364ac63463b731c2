// A set of copies of one graphics-library model: one pose, palette and frame per copy, posed one
// after the other in shared scratch and drawn in one multi-copy call. The copy records, the model
// and the motion table belong to the caller and must outlive the object.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

struct XwMatrix;
struct XwMotion;
struct XwNodePose;
struct XwObject;
struct xwMultiDrawParam;

class xwMultiObject : public QmxBase {
public:
    // The multi-copy draw (xwDrawObjectPalettes' shape); replaceable so tests can watch it.
    using DrawFunction = void (*)(const XwObject* object, const XwMatrix* const* palettes,
                                  const uint32_t* const* nodeFlags, uint32_t mask, uint32_t drawMode,
                                  uint32_t drawOptions, int32_t n);

    xwMultiObject() = default;
    ~xwMultiObject() override;
    xwMultiObject(const xwMultiObject&) = delete;
    xwMultiObject& operator=(const xwMultiObject&) = delete;

    // Without a model nothing happens (empty, not failed). Otherwise the buffers are made and each
    // copy's frame chosen; a motion index of -1 is replaced in the record by a random one. A failed
    // allocation sets the failed bit; what was made is freed by the destructor.
    void Setup(xwMultiDrawParam* params, uint32_t count, const XwObject* model, XwMotion* const* motions,
               int32_t motionCount, const XwObject* drawObject);
    // Advances every copy's frame by speed x frameStep (one loop subtraction) and builds its palette.
    void Update(void* unused, float frameStep);
    // Each copy's palette through its local matrix (with the extra matrix, null for none) and the
    // parent matrix, then one draw of all copies: the draw object, or the model without one.
    void Draw(const XwMatrix* parent, const XwMatrix* extra, uint8_t passType, uint32_t drawMode,
              uint32_t drawOptions);

    uint32_t GetCount() const { return m_Count; }
    const xwMultiDrawParam* GetParams() const { return m_Params; }
    const XwObject* GetModel() const { return m_Model; }
    const XwObject* GetDrawObject() const { return m_DrawObject; }
    // The current frame of copy i; 0 past the copies.
    float GetFrame(uint32_t i) const;
    const XwMatrix* GetPalette(uint32_t i) const;
    const XwMatrix* GetDrawPalette(uint32_t i) const;
    float GetLoopLength() const { return m_LoopLength; }

    static DrawFunction SetDrawFunction(DrawFunction draw);

private:
    const XwMotion* MotionOf(const xwMultiDrawParam& param) const;
    void ChooseFrame(uint32_t i);
    void BuildLocalMatrix(const xwMultiDrawParam& param, const XwMatrix* extra, XwMatrix* local) const;

    uint32_t m_Count = 0;
    xwMultiDrawParam* m_Params = nullptr;
    const XwObject* m_Model = nullptr;
    const XwObject* m_DrawObject = nullptr;
    XwMotion* const* m_Motions = nullptr;
    int32_t m_MotionCount = 0;
    XwMatrix* m_NodeMatrices = nullptr;
    XwNodePose* m_Poses = nullptr;
    uint32_t** m_NodeFlags = nullptr;
    XwMatrix** m_Palettes = nullptr;
    XwMatrix** m_DrawPalettes = nullptr;
    float m_LoopLength = 0.0f;
    float* m_Frames = nullptr;
};
