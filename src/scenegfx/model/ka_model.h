// Models, motions and light motions: containers over a private, once-relocated copy of a model or
// motion file. A model keeps a wrapper through which the draw code poses and draws its object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scenegfx/container/ka_container.h"

struct XwObject;
struct XwMotion;
struct XwTextureList;
struct XwTextureListChunk;
struct KaMatrix;
struct KaShaderFeaturePair;
class KaMotion;

inline constexpr uint32_t KA_TAG_MODEL = VoMakeTag("KMDL");
inline constexpr uint32_t KA_TAG_MOTION = VoMakeTag("KMOT");
inline constexpr uint32_t KA_TAG_LIGHT_MOTION = VoMakeTag("KLMT");

// What the draw code reads and writes of a model. A runtime record: native pointers.
struct KaModelWrapper {
    XwObject* object;                    // the "XZOB" payload or a private copy
    void* objectBlock;                   // App_Alloc block holding a private copy
    XwTextureListChunk* textureListData; // the "XZTL" payload, or null
    XwTextureList* textureList;          // built from it, in textureListBlock
    void* textureListBlock;              // App_Alloc
    int32_t workingObject;
    int32_t privateCopy;
    void* lightMotionList;               // "XLMT" payload of a light-list container
    const XwObject* sourceObject;
    const void* userData;
    int32_t userDataSize;                // -1 none
    int32_t groupsScanned;
    int32_t partialGroups;
    // Written by the palette draw into the node draw flags: value over [first, last], 1 at single.
    uint32_t nodeValue;
    int32_t rangeFirst;
    int32_t rangeLast;
    int32_t singleNode;
};

class KaModel : public KaContainer {
public:
    // A model file the program built itself (not checked). prepare != 0 creates the object's
    // device buffers unless the object says not to.
    KaModel(const void* file, int32_t prepare);
    // A model file of `size` bytes from outside: the image is validated before its relocation and
    // a rejected image leaves the model empty and not ready.
    KaModel(const void* file, size_t size, int32_t prepare);
    // A private copy of another model's object with a texture list of its own.
    explicit KaModel(KaModel* other);
    // A working object for a material motion over the other model's object: its animated
    // materials are the working object's own, the rest is shared. The texture list is built from
    // the other model's texture-list data. Not ready for a motion of another kind.
    KaModel(KaModel* other, KaMotion* motion);
    ~KaModel() override;

    // For a model built for a motion: the motion at the frame written into the working object, 1.
    // Other models (and null motions) 0.
    int32_t ApplyMotion(KaMotion* motion, float frame);

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    bool IsUsable() const { return GetReadiness() == KA_CONTAINER_USABLE; }
    KaModelWrapper* GetWrapper() const { return m_Wrapper; }
    XwObject* GetObject() const { return m_Wrapper != nullptr ? m_Wrapper->object : nullptr; }
    int32_t GetNodeCount() const { return m_NodeCount; }
    // The prepare argument the model was built with, and the bank shader-option set current then.
    int32_t GetLoadFlag() const { return m_LoadFlag; }
    const void* GetShaderOptions() const { return m_ShaderOptions; }

private:
    void Load(bool checked, size_t size, int32_t prepare);
    bool MakeWrapper();
    // Takes a copy of the other model's object made in the block (freed on failure).
    void AdoptCopy(void* block, void* object, const KaModel* other, bool working);
    bool BuildTextureList(const XwTextureListChunk* data);
    void FinishReady();

    KaModelWrapper* m_Wrapper = nullptr;
    int32_t m_HasWrapper = 0;
    int32_t m_One = 1;
    int32_t m_NodeCount = 0;
    int32_t m_Cleared[40] = {};
    int32_t m_LoadFlag = 0;
    const void* m_ShaderOptions = nullptr;
};

class KaMotion : public KaContainer {
public:
    // A motion file the program built itself; the wrapper holds its first motion chunk.
    explicit KaMotion(const void* file);
    // A motion file of `size` bytes from outside, validated before its relocation.
    KaMotion(const void* file, size_t size);
    // Motion data already in memory (neither copied nor relocated).
    explicit KaMotion(XwMotion* motion);
    ~KaMotion() override;

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    XwMotion* GetMotion() const { return m_Wrapper != nullptr ? *m_Wrapper : nullptr; }
    float GetStartFrame() const;
    float GetEndFrame() const;
    // One node's world matrix of the model posed by this motion at the frame; 1.
    int32_t CalcNodeMatrix(KaMatrix* out, KaModel* model, float frame, int32_t node) const;

private:
    void Wrap(XwMotion* motion, bool owns);

    XwMotion** m_Wrapper = nullptr;
    int32_t m_OwnsWrapper = 0;
};

class KaLightMotion : public KaContainer {
public:
    explicit KaLightMotion(const void* file);
    KaLightMotion(const void* file, size_t size);
    ~KaLightMotion() override = default;

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    void* GetLight() const { return m_Record[0]; }
    void* GetLightMotionData() const { return m_Record[1]; }
    float GetFrame() const { return m_Frame; }
    void SetFrame(float frame) { m_Frame = frame; }
    void AddFrame(float delta) { m_Frame += delta; }
    float GetStartFrame() const;
    float GetEndFrame() const;

private:
    void Find(bool checked, size_t size);

    void* m_Record[2] = {nullptr, nullptr};
    float m_Frame = 0.0f;
};

// The shader-option set of the models built next is the standard shader's feature table.
using KaModelShaderOptions = KaShaderFeaturePair;
// 1, or 0 keeping the current set for null.
int32_t KaSetModelShaderOptions(const KaModelShaderOptions* options);
const KaModelShaderOptions* KaGetDefaultModelShaderOptions();
