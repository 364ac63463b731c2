#include "scenegfx/container/ka_container.h"

#include <cstring>
#include <new>

#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/container/ka_object_manager.h"
#include "scenegfx/ka_report_error.h"

namespace {

uint32_t ReadWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr uint32_t kTagXzif = VoMakeTag("XZIF");
constexpr uint32_t kTagXlif = VoMakeTag("XLIF");
constexpr uint32_t kTagXend = VoMakeTag("XEND");

// Model and light-list containers share the chunk layout that ends with "XEND"; other data
// carries its size in its second and third words.
bool IsChunked(const uint8_t* p) {
    const uint32_t tag = ReadWord(p);
    return tag == kTagXzif || tag == kTagXlif;
}

}  // namespace

uint32_t KaContainer::DataBlockSize(const void* data) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!IsChunked(p)) return ReadWord(p + 4) + ReadWord(p + 8);
    uint64_t offset = 0;
    while (ReadWord(p + offset) != kTagXend) offset += uint64_t{ReadWord(p + offset + 4)} + 8;
    return static_cast<uint32_t>(offset + 16);
}

uint32_t KaContainer::DataBlockSizeChecked(const void* data, uint32_t imageSize) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p == nullptr || imageSize < 12) return 0;
    if (!IsChunked(p)) {
        // The copy is measured again from its own words: it must hold the three that size it.
        const uint64_t size = uint64_t{ReadWord(p + 4)} + ReadWord(p + 8);
        return size >= 12 && size <= imageSize ? static_cast<uint32_t>(size) : 0;
    }
    uint64_t offset = 0;
    while (offset + 8 <= imageSize) {
        if (ReadWord(p + offset) == kTagXend)
            return offset + 16 <= imageSize ? static_cast<uint32_t>(offset + 16) : 0;
        offset += uint64_t{ReadWord(p + offset + 4)} + 8;
    }
    return 0;
}

KaContainer::KaContainer(const void* data) : KaContainer(data, data != nullptr ? DataBlockSize(data) : 0) {}

KaContainer::KaContainer(const void* data, uint32_t blockSize) {
    m_Tag = KA_TAG_CONTAINER;
    m_Flags = 0;
    KaObjectManager* manager = KaGetObjectManager();
    if (manager == nullptr) {
        KaReportError(3, 19);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    m_Manager = manager;
    manager->Register(this);
    // A size of 0 is what the checked size gives a damaged image: keep no data block, so the
    // derived class finds nothing instead of measuring an empty copy.
    if (data == nullptr || blockSize == 0) return;
    m_DataBlock = KaObjAlloc(static_cast<int32_t>(blockSize));
    if (m_DataBlock == nullptr) {
        KaReportError(3, 21);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    std::memcpy(m_DataBlock, data, blockSize);
}

KaContainer::~KaContainer() {
    KaObjectManager* manager = KaGetObjectManager();
    if (manager != nullptr && manager == m_Manager) {
        // Deleted outside a sweep (a container that failed while being made): no list may keep it.
        manager->Forget(this);
        if (m_DataBlock != nullptr) KaObjFree(m_DataBlock);
    } else {
        KaReportError(3, 19);
        AddFlags(VO_FLAG_FAILED);
    }
    m_DataBlock = nullptr;
    m_Tag = VO_TAG_DEAD;
}

void KaContainer::Release() {
    KaObjectManager* manager = KaGetObjectManager();
    if (manager != nullptr && manager == m_Manager) manager->MoveToReleased(this);
}

int32_t KaContainer::GetDataKind() {
    if (m_DataBlock == nullptr) return 0;
    uint16_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(m_DataBlock) + 12, sizeof word);
    return word & 0xF;
}

int32_t KaContainer::QueryState() {
    return 0;
}
