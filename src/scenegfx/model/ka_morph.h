// The morph family: KaMorphTarget holds a morph target set (the first data chunk of a light-list
// container), KaMorph holds weights the game sets and KaMorphMotion weights driven by a morph
// motion. A morph or morph motion builds a working copy of its model object for its targets
// (every component, request 1023) and an object instance of that copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scenegfx/container/ka_container.h"
#include "scenegfx/model/ka_morph_record.h"

struct XwObject;
struct XwObjectInstance;
struct XwMorphTargetSet;
struct XwMotion;

inline constexpr uint32_t KA_TAG_MORPH_TARGET = VoMakeTag("KMRT");
inline constexpr uint32_t KA_TAG_MORPH_MOTION = VoMakeTag("KMMT");
inline constexpr uint32_t KA_TAG_MORPH = VoMakeTag("KMRP");
inline constexpr int32_t KA_MORPH_READY = 1;

class KaMorphTarget : public KaContainer {
public:
    // A light-list container the program built itself; anything else fails with (3, 68).
    explicit KaMorphTarget(const void* file);
    // A container of `size` bytes from outside: the image and the target set are checked first.
    KaMorphTarget(const void* file, size_t size);
    ~KaMorphTarget() override = default;

    void OnRelocateQuery(void*, void*) override {}
    // Reports (3, 119) when the container holds data.
    void OnRelocated(void*, void*) override;

    const XwMorphTargetSet* GetTargets() const { return m_Targets; }

private:
    void Fail();

    const XwMorphTargetSet* m_Targets = nullptr;
};

// What KaMorph and KaMorphMotion share: the record, the model object and the instance.
class KaMorphHolder : public KaContainer {
public:
    ~KaMorphHolder() override;

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override;

    void SetObject(XwObject* object) { m_Object = object; }
    XwObject* GetModelObject() const { return m_Object; }
    // Frees the previous work, builds the working copy for the targets with every weight 0 and its
    // object instance; 1. A null target, no model object or a failed allocation reports (3, 70)
    // and returns 0, leaving no work.
    int32_t SetTarget(KaMorphTarget* target);

    XwObject* GetWork() const { return static_cast<XwObject*>(m_Record.work); }
    // The model object the work was built from (the base of every blend).
    const XwObject* GetWorkSource() const { return m_WorkSource; }
    const XwMorphTargetSet* GetTargets() const {
        return static_cast<const XwMorphTargetSet*>(m_Record.targets);
    }
    float* GetWeights() const { return m_Record.weights; }
    int32_t GetTargetCount() const { return m_Record.targetCount; }
    XwObjectInstance* GetInstance() const { return m_Instance; }
    int32_t IsDataValid() const { return m_DataValid; }
    KaMorphRecord* GetRecord() { return &m_Record; }

protected:
    explicit KaMorphHolder(const void* file);
    KaMorphHolder(const void* file, uint32_t blockSize);
    void FreeWork();

    KaMorphRecord m_Record{};
    int32_t m_DataValid = 0;
    XwObject* m_Object = nullptr;
    const XwObject* m_WorkSource = nullptr;
    XwObjectInstance* m_Instance = nullptr;
};

class KaMorph : public KaMorphHolder {
public:
    KaMorph();
    // 1; an index outside the targets changes nothing.
    int32_t SetWeight(int32_t target, float weight);
    int32_t SetAllWeights(float weight);
    float GetWeight(int32_t target) const;
};

class KaMorphMotion : public KaMorphHolder {
public:
    // Light-list data whose first chunk is a morph motion; anything else fails with (3, 69).
    explicit KaMorphMotion(const void* file);
    // The same for a container of `size` bytes from outside, checked first.
    KaMorphMotion(const void* file, size_t size);

    const XwMotion* GetMotion() const { return static_cast<const XwMotion*>(m_Record.motionData); }
    // Word 2 of the morph motion; 0 without one.
    float GetEndFrame() const;

private:
    void Fail();
};
