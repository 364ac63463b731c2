/*
 * Keeps a node's texture state and its texture-coordinate offsets. The constructor copies the
 * record's parameter block into the state. Offsets live in the state's first two floats until
 * AllocItemOffsets succeeds, and from then on in an array with one u, v pair per item; the setters
 * write to whichever is in use and mark the essence changed. The free functions serve
 * registration, and the data pair shares one test so that creation and release agree on what is
 * texture data.
 */
#include "effect/core/draw/esc_texture.h"

#include <cstring>

#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_qdt_layout.h"
#include "framework/base/vo_debug.h"

EscTexture::EscTexture(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(QMX_TAG_ESC_TEXTURE);
    m_Parameters = record != nullptr ? record->parameters.get() : nullptr;
    if (m_Parameters == nullptr) {
        VoPrintWarning("EscTexture: no parameter block");
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // The state gets its own copy, so animating offsets leaves the record's block as it was.
    // m_Parameters still points into the record, which must outlive any use of it.
    std::memcpy(m_State.m_Values, m_Parameters, QMX_TEXTURE_STATE_BLOCK_SIZE);
    SelectItem(0, 0);
    AddFlags(QMX_FLAG_READY);
}

EscTexture::~EscTexture() {
    if (m_Offsets != nullptr) QmxWorkFree(m_Offsets, __FILE__, __LINE__);
}

uint32_t EscTexture::GetTextureCount() const {
    return m_State.m_Values[QMX_TS_SOURCE] != 0 ? 1 : GetItemCount();
}

int32_t EscTexture::AllocItemOffsets(uint32_t count) {
    if (count == 0 || m_Offsets != nullptr) return 0;
    // Computed in 64 bits so that a large count cannot wrap before the range check: 3 items need
    // 24 bytes, and 536870912 items need 2^32, which is refused.
    const uint64_t bytes = uint64_t(count) * 2 * sizeof(float);
    if (bytes > 0xFFFFFFFFu) return 0;
    m_Offsets = static_cast<float*>(QmxWorkAlloc(static_cast<uint32_t>(bytes), 0, __FILE__, __LINE__));
    if (m_Offsets == nullptr) return 0;
    std::memset(m_Offsets, 0, static_cast<size_t>(bytes));
    m_OffsetCount = count;
    return 1;
}

const float* EscTexture::GetItemOffset(uint32_t item) const {
    return m_Offsets != nullptr && item < m_OffsetCount ? m_Offsets + 2 * item : nullptr;
}

// Item -1 sets every pair, and an item past the count sets none. Without the per-item array the
// item number is ignored.
void EscTexture::SetUvOffset(float u, float v, int32_t item) {
    m_Changed = 1;
    if (m_Offsets == nullptr) {
        m_State.m_Floats[0] = u;
        m_State.m_Floats[1] = v;
        return;
    }
    for (uint32_t i = 0; i < m_OffsetCount; ++i) {
        if (item != -1 && static_cast<uint32_t>(item) != i) continue;
        m_Offsets[2 * i] = u;
        m_Offsets[2 * i + 1] = v;
    }
}

void EscTexture::AddUvOffset(float du, float dv, int32_t item) {
    m_Changed = 1;
    if (m_Offsets == nullptr) {
        m_State.m_Floats[0] += du;
        m_State.m_Floats[1] += dv;
        return;
    }
    for (uint32_t i = 0; i < m_OffsetCount; ++i) {
        if (item != -1 && static_cast<uint32_t>(item) != i) continue;
        // Pairs lie side by side, so item 1 uses floats 2 and 3.
        m_Offsets[2 * i] += du;
        m_Offsets[2 * i + 1] += dv;
    }
}

QmxEssence* EscTexture_Create(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) {
    return new EscTexture(control, record);
}

uint32_t EscTexture_GetTypeId() {
    return QMX_ESSENCE_TEXTURE;
}

void* EscTexture_CreateData(void* data, uint32_t size, const char* name) {
    if (!QmxIsTextureData(data, size, name)) return nullptr;
    QmTextureList* list = new QmTextureList();
    if (list == nullptr) return nullptr;
    if (!list->LoadFromData(data, size, name)) {
        delete list;
        return nullptr;
    }
    return list;
}

int32_t EscTexture_ReleaseData(void* object, void* data, uint32_t size, const char* name) {
    if (!QmxIsTextureData(data, size, name)) return 0;
    delete static_cast<QmTextureList*>(object);
    return 1;
}
