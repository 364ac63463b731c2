// A camera motion of a model container: the container's camera record and camera motion, with
// the current frame at which a camera takes or multiplies the evaluated camera.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scenegfx/container/ka_container.h"

struct XwCameraRecord;
struct XwMotion;

inline constexpr uint32_t KA_TAG_CAMERA_MOTION = VoMakeTag("KCMT");

class KaCameraMotion : public KaContainer {
public:
    // The container is copied. The sized form checks the image, the motion and the camera data
    // first; a rejected image fails the construction with (3, 76).
    explicit KaCameraMotion(const void* data);
    KaCameraMotion(const void* data, size_t size);

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    float GetFrame() const { return m_Frame; }
    void SetFrame(float frame) { m_Frame = frame; }
    void AddFrame(float delta) { m_Frame += delta; }
    // 0.0 when not ready.
    float GetStartFrame() const;
    float GetEndFrame() const;
    const XwMotion* GetMotion() const { return m_Motion; }
    const XwCameraRecord* GetCamera() const { return m_Camera; }

private:
    void Find(bool checked, size_t blockSize);

    const XwCameraRecord* m_Camera = nullptr;
    const XwMotion* m_Motion = nullptr;
    float m_Frame = 0.0f;
};

// The camera record a container lookup found, when it and its data lie inside the block.
bool KaCameraRecordInBlock(const void* record, const void* block, size_t blockSize);
