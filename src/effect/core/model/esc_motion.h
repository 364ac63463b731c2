// Essences whose items are motion, camera-motion and sound resources. The essence keeps only the
// selection and a playback frame; the resource objects come from the data creators below, made
// once per resource when the scene data control binds it.
#pragma once

#include <cstdint>

#include "effect/core/qmx_essence.h"

class QmCameraMotionBase;

inline constexpr uint32_t ESC_TAG_MOTION = VoMakeTag("EMOT");
inline constexpr uint32_t ESC_TAG_MORPH_MOTION = VoMakeTag("EMMT");
inline constexpr uint32_t ESC_TAG_MATERIAL_MOTION = VoMakeTag("EMMT");
inline constexpr uint32_t ESC_TAG_CAMERA = VoMakeTag("ECAM");
inline constexpr uint32_t ESC_TAG_SOUND = VoMakeTag("ESND");

class EscMotion : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 400;
    EscMotion(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    // Select (index, -1); returns the item count.
    uint32_t SelectItem(uint32_t index, int32_t unused) override;
    // An index at or past the item count (negative ones included) selects nothing; the argument is
    // kept either way.
    virtual void Select(int32_t index, int32_t argument);
    virtual uint32_t GetCurrent() const { return GetCurrentItem(); }
    virtual float GetFrame() const { return m_Frame; }
    virtual void SetFrame(float frame) { m_Frame = frame; }
    virtual void* GetMotion();
    // -1: the current item's object; an index past the items: null.
    virtual void* GetMotionAt(int32_t index);
    virtual float GetEndFrame();
    virtual uint32_t GetMotionCount() const { return GetItemCount(); }
    virtual void* GetPreviousMotion();
    virtual float GetPreviousEndFrame();

    int32_t GetPreviousItem() const { return m_PreviousItem; }
    int32_t GetSelectArgument() const { return m_SelectArgument; }
    void SetSelectArgument(int32_t value) { m_SelectArgument = value; }

    // Blending into a new clip: on while the blend runs, the source word the motion behaviour
    // hands over (its meaning lies with the motion drawing), and the weight from 0 to 1.
    uint32_t GetBlendOn() const { return m_BlendOn; }
    void SetBlendOn(uint32_t on) { m_BlendOn = on; }
    uint32_t GetBlendSource() const { return m_BlendSource; }
    void SetBlendSource(uint32_t source) { m_BlendSource = source; }
    float GetBlendWeight() const { return m_BlendWeight; }
    void SetBlendWeight(float weight) { m_BlendWeight = weight; }

protected:
    // The end frame of one of this class's resource objects.
    virtual float EndFrameOf(const void* object) const;

private:
    uint32_t m_Reserved0 = 0;
    float m_Frame = 0.0f;
    int32_t m_SelectArgument = -1;
    int32_t m_PreviousItem = -1;
    uint32_t m_BlendOn = 0;
    uint32_t m_BlendSource = 0xBF800000u;  // the bits of -1.0f
    float m_BlendWeight = 0.0f;
};

class EscMorphMotion : public EscMotion {
public:
    static constexpr uint32_t kTypeId = 401;
    EscMorphMotion(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

protected:
    float EndFrameOf(const void* object) const override;
};

class EscMaterialMotion : public EscMotion {
public:
    static constexpr uint32_t kTypeId = 402;
    EscMaterialMotion(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

protected:
    float EndFrameOf(const void* object) const override;
};

class EscCamera : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 600;
    EscCamera(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    virtual QmCameraMotionBase* GetCameraMotion();
    // 0 when the current item has no object.
    virtual float GetEndFrame();
    virtual float GetFrame() const { return m_Frame; }
    void SetFrame(float frame) { m_Frame = frame; }

private:
    uint32_t m_Reserved0 = 0;
    float m_Frame = 0.0f;
    uint32_t m_Reserved1 = 0;
};

class EscSound : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 500;
    // The id of item 0's sound record; -1 and failed without items, a control or a record.
    EscSound(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    int32_t GetSoundId() const { return m_SoundId; }

private:
    int32_t m_SoundId = -1;
};

// Data and size non-zero and the data starts with "XZIF".
bool QmxIsModelContainer(const void* data, uint32_t size);
// The same, with "XMDM" accepted as well.
bool QmxIsMotionContainer(const void* data, uint32_t size);

// Data creators and release functions of types 400, 401, 402, 600 and 500.
void* EscMotionCreateData(void* data, uint32_t size, const char* name);
int32_t EscMotionReleaseData(void* object, void* data, uint32_t size, const char* name);
void* EscMorphMotionCreateData(void* data, uint32_t size, const char* name);
int32_t EscMorphMotionReleaseData(void* object, void* data, uint32_t size, const char* name);
void* EscMaterialMotionCreateData(void* data, uint32_t size, const char* name);
int32_t EscMaterialMotionReleaseData(void* object, void* data, uint32_t size, const char* name);
void* EscCameraCreateData(void* data, uint32_t size, const char* name);
int32_t EscCameraReleaseData(void* object, void* data, uint32_t size, const char* name);
void* EscSoundCreateData(void* data, uint32_t size, const char* name);
int32_t EscSoundReleaseData(void* object, void* data, uint32_t size, const char* name);
