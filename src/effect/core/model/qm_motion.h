// Runtime objects of the motion resources of a scene data set: each points at its chunk inside
// the resource's container (which must outlive it) and knows the motion's end frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/model/qmx_xz_container.h"
#include "effect/core/qmx_base.h"

class QmxCamera;
struct XwCameraRecord;
struct XwMotion;

// The end frame of a motion chunk: its frame count (f32 at 8) when its flag word has 0x40000
// without 0x10000 or 0x20000, else the count minus one.
float QmMotionEndFrame(const void* motion);

class QmMotionBase : public QmxBase {};
class QmMorphMotionBase : public QmxBase {};
class QmMaterialMotionBase : public QmxBase {};

// The chunk and end frame shared by the three motion classes.
struct QmMotionChunk {
    XwMotion* motion = nullptr;
    float endFrame = 0.0f;
};

// Finds the last chunk of kind, checks it against the image and takes its end frame: 1 with a
// chunk, 0 without one (not failed); a damaged container or chunk leaves owner failed.
int32_t QmLoadMotionChunk(QmxBase& owner, QmMotionChunk& chunk, QmxXzKind kind, void* data, uint32_t size);

template <class Base, QmxXzKind Kind>
class QmChunkMotion : public Base {
public:
    int32_t LoadFromData(void* data, uint32_t size) { return QmLoadMotionChunk(*this, m_Chunk, Kind, data, size); }
    float GetEndFrame() const { return m_Chunk.endFrame; }
    XwMotion* GetMotion() const { return m_Chunk.motion; }

private:
    QmMotionChunk m_Chunk;
};

// Node motion: the last "XZMC" or "XZMO" chunk.
class QmMotion : public QmChunkMotion<QmMotionBase, QmxXzKind::Motion> {};
// Morph weights: the last "XZMM" chunk.
class QmMorphMotion : public QmChunkMotion<QmMorphMotionBase, QmxXzKind::MorphMotion> {};
// Material animation: the last "XZMA" chunk.
class QmMaterialMotion : public QmChunkMotion<QmMaterialMotionBase, QmxXzKind::MaterialMotion> {};

class QmCameraMotionBase : public QmxBase {
public:
    virtual int32_t LoadFromData(void* data, uint32_t size);
    virtual float GetEndFrame() const;
    virtual int32_t Evaluate(QmxCamera* camera, float frame);
};

// A camera and its motion. A container whose first chunk is "XZMO" carries only a motion.
class QmCameraMotion : public QmCameraMotionBase {
public:
    int32_t LoadFromData(void* data, uint32_t size) override;
    float GetEndFrame() const override { return m_EndFrame; }
    // Writes the camera at the frame into the runtime camera; 0 without camera data.
    int32_t Evaluate(QmxCamera* camera, float frame) override;

    XwMotion* GetMotion() const { return m_Motion; }
    XwCameraRecord* GetCamera() const { return m_Camera; }

private:
    XwMotion* m_Motion = nullptr;
    XwCameraRecord* m_Camera = nullptr;
    float m_EndFrame = 0.0f;
};
