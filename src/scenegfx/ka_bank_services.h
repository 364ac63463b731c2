// The scene layer's data classes that resource banks build (models, motions, 3D objects) and the
// lights the mode controller sets up, as far as the banks and the mode controller reach them; the texture system's deferral and ready switches live here too.
#pragma once

#include <cstdint>

#include "scenegfx/container/ka_container.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"

class KaTexture;


// One of the three fixed shader-option sets (0..2); null for any other number.
const void* KaGetModelShaderOptions(int32_t set);
// The set the next models are built with.
void KaSetCurrentModelShaderOptions(const void* options);
const void* KaGetCurrentModelShaderOptions();

// A container whose data block is a copy of `size` bytes of graphics-library data, checked
// against the size; data that does not fit marks the object failed.
class KaDataCopy : public KaContainer {
public:
    KaDataCopy(const void* data, uint32_t size);
    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}
};

// An ambient or parallel light as the mode controller sets its channels up: plain values until
// the render channels take the layer's light containers.
class KaLightSetting {
public:
    void SetAmbient(float r, float g, float b, float a);
    // direction is normalised here.
    void SetParallel(float r, float g, float b, float a, float dx, float dy, float dz);
    bool IsParallel() const { return m_Parallel; }
    const float* GetColor() const { return m_Color; }
    const float* GetDirection() const { return m_Direction; }

private:
    bool m_Parallel = false;
    float m_Color[4] = {0, 0, 0, 0};
    float m_Direction[3] = {0, 0, 0};
};

// Deferred texture creation while banks load, and whether the deferred textures are ready.
void KaTextureSystem_SetDeferral(int32_t on);
int32_t KaTextureSystem_IsDeferring();
void KaTextureSystem_SetReady(int32_t ready);
// Set, or no deferred texture is left to create.
int32_t KaTextureSystem_IsReady();

// Runs the object manager's frame-end sweep once; nothing without a manager.
void KaObjectMgr_Flush();

// The payload of a container over a bank entry (the entry's third word is the payload offset);
// null without data.
void* KaContainer_GetPayload(KaContainer* container);
