/*
 * Selects among the motion, camera and sound resources of an essence and reads their end frames.
 * The create functions build an object from a resource's raw data and the release functions undo
 * that; the classes look the objects up through GetItemData. EscMotion also remembers the item
 * that was current before the last selection, and its morph and material variants override
 * EndFrameOf to read their own object type. EscSound copies its id once, in the constructor.
 */
#include "effect/core/model/esc_motion.h"

#include <cstring>

#include "effect/core/model/esc_resource_object.h"
#include "effect/core/model/qm_motion.h"
#include "effect/core/model/qmx_sound_hooks.h"
#include "effect/core/qmx_heap.h"

namespace {

bool EscStartsWith(const void* data, uint32_t size, const char* tag) {
    return data != nullptr && size >= 4 && std::memcmp(data, tag, 4) == 0;
}

}  // namespace

bool QmxIsModelContainer(const void* data, uint32_t size) {
    return EscStartsWith(data, size, "XZIF");
}

bool QmxIsMotionContainer(const void* data, uint32_t size) {
    return EscStartsWith(data, size, "XZIF") || EscStartsWith(data, size, "XMDM");
}

EscMotion::EscMotion(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_MOTION);
    // Inside the constructor this runs EscMotion's own Select, whatever a derived class overrides.
    // With no items the previous item stays -1.
    Select(0, -1);
}

uint32_t EscMotion::SelectItem(uint32_t index, int32_t) {
    Select(static_cast<int32_t>(index), -1);
    return GetItemCount();
}

// The unsigned cast makes negative indices fail the range check. With three items and item 0
// current, index 2 makes 0 the previous item; 2 again makes it 2, and index 5 changes only the
// argument.
void EscMotion::Select(int32_t index, int32_t argument) {
    if (static_cast<uint32_t>(index) < GetItemCount()) {
        m_PreviousItem = static_cast<int32_t>(GetCurrentItem());
        // Named through the base class because this class's SelectItem calls Select and would
        // recurse without end.
        QmxEssence::SelectItem(static_cast<uint32_t>(index), 0);
    }
    m_SelectArgument = argument;
}

void* EscMotion::GetMotion() {
    return GetItemData(-1);
}

void* EscMotion::GetMotionAt(int32_t index) {
    if (index == -1) return GetItemData(-1);
    if (static_cast<uint32_t>(index) >= GetItemCount()) return nullptr;
    return GetItemData(index);
}

float EscMotion::GetEndFrame() {
    const void* object = GetMotion();
    return object != nullptr ? EndFrameOf(object) : 0.0f;
}

void* EscMotion::GetPreviousMotion() {
    // No previous item yet: nothing (not the current item, which index -1 would name).
    if (m_PreviousItem < 0 || static_cast<uint32_t>(m_PreviousItem) >= GetItemCount()) return nullptr;
    return GetItemData(m_PreviousItem);
}

float EscMotion::GetPreviousEndFrame() {
    const void* object = GetPreviousMotion();
    return object != nullptr ? EndFrameOf(object) : 0.0f;
}

// The object arrives as void*, so the cast is unchecked: each override must name the type its
// create function built.
float EscMotion::EndFrameOf(const void* object) const {
    return static_cast<const QmMotion*>(object)->GetEndFrame();
}

EscMorphMotion::EscMorphMotion(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : EscMotion(control, record) {
    SetTag(ESC_TAG_MORPH_MOTION);
}

float EscMorphMotion::EndFrameOf(const void* object) const {
    return static_cast<const QmMorphMotion*>(object)->GetEndFrame();
}

EscMaterialMotion::EscMaterialMotion(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : EscMotion(control, record) {
    SetTag(ESC_TAG_MATERIAL_MOTION);
}

float EscMaterialMotion::EndFrameOf(const void* object) const {
    return static_cast<const QmMaterialMotion*>(object)->GetEndFrame();
}

EscCamera::EscCamera(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_CAMERA);
}

// The cast from void* adjusts nothing, so the stored pointer must already be valid as a
// QmCameraMotionBase pointer.
QmCameraMotionBase* EscCamera::GetCameraMotion() {
    return static_cast<QmCameraMotionBase*>(GetItemData(-1));
}

float EscCamera::GetEndFrame() {
    QmCameraMotionBase* motion = GetCameraMotion();
    return motion != nullptr ? motion->GetEndFrame() : 0.0f;
}

EscSound::EscSound(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_SOUND);
    const void* object = GetItemCount() >= 1 && control != nullptr ? GetItemData(0) : nullptr;
    if (object != nullptr) {
        // The object is the four-byte record made by EscSoundCreateData. The id is copied, so a
        // later change to the record is not seen.
        std::memcpy(&m_SoundId, object, 4);
    } else {
        m_SoundId = -1;
        AddFlags(QMX_FLAG_FAILED);
    }
}

// Each create and release pair passes the same type and the same container test; the three motion
// pairs accept XZIF only, the camera pair XMDM as well.
void* EscMotionCreateData(void* data, uint32_t size, const char*) {
    return EscMakeResourceObject<QmMotion>(data, size, QmxIsModelContainer);
}
int32_t EscMotionReleaseData(void* object, void* data, uint32_t size, const char*) {
    return EscDropResourceObject<QmMotion>(object, data, size, QmxIsModelContainer);
}
void* EscMorphMotionCreateData(void* data, uint32_t size, const char*) {
    return EscMakeResourceObject<QmMorphMotion>(data, size, QmxIsModelContainer);
}
int32_t EscMorphMotionReleaseData(void* object, void* data, uint32_t size, const char*) {
    return EscDropResourceObject<QmMorphMotion>(object, data, size, QmxIsModelContainer);
}
void* EscMaterialMotionCreateData(void* data, uint32_t size, const char*) {
    return EscMakeResourceObject<QmMaterialMotion>(data, size, QmxIsModelContainer);
}
int32_t EscMaterialMotionReleaseData(void* object, void* data, uint32_t size, const char*) {
    return EscDropResourceObject<QmMaterialMotion>(object, data, size, QmxIsModelContainer);
}
void* EscCameraCreateData(void* data, uint32_t size, const char*) {
    return EscMakeResourceObject<QmCameraMotion>(data, size, QmxIsMotionContainer);
}
int32_t EscCameraReleaseData(void* object, void* data, uint32_t size, const char*) {
    return EscDropResourceObject<QmCameraMotion>(object, data, size, QmxIsMotionContainer);
}

void* EscSoundCreateData(void* data, uint32_t size, const char*) {
    auto* record = static_cast<int32_t*>(QmxWorkAlloc(sizeof(int32_t), 4, __FILE__, __LINE__));
    if (record == nullptr) return nullptr;
    *record = QmxSoundInvalidId();
    // The record already holds the invalid id, which stays if the hook writes nothing.
    QmxSoundOnCreate(record, data, size);
    return record;
}

int32_t EscSoundReleaseData(void* object, void*, uint32_t, const char*) {
    if (object != nullptr) {
        // The hook is given the record, so it runs before the memory is freed.
        QmxSoundOnRelease(static_cast<int32_t*>(object));
        QmxWorkFree(object, __FILE__, __LINE__);
    }
    return 1;
}
