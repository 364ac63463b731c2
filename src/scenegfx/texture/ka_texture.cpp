#include "scenegfx/texture/ka_texture.h"

#include <cstring>
#include <new>

#include "app/app_alloc.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/texture/ka_texture_image.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/texture/xw_texture.h"

namespace {

uint32_t Word(const void* p, uint64_t offset) {
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(p) + offset, 4);
    return w;
}

void Unreference(KaTextureUnit* unit) {
    if (unit != nullptr && --unit->m_RefCount <= 0) delete unit;
}

// A unit from image data; null after reporting (3, 24), (3, 33) or (3, 36).
KaTextureUnit* NewImageUnit(const void* image, uint32_t size) {
    KaTextureSystem* system = KaGetTextureSystem();
    if (system == nullptr) {
        KaReportError(3, 24);
        return nullptr;
    }
    auto* unit = new (std::nothrow) KaTextureUnit(system, image, size, nullptr);
    if (unit == nullptr) {
        KaReportError(3, 33);
        return nullptr;
    }
    if (unit->IsFailed()) {
        delete unit;
        return nullptr;
    }
    return unit;
}

}  // namespace

bool KaTexture::Allocate(int32_t count) {
    m_Units = static_cast<KaTextureUnit**>(App_Alloc(sizeof(KaTextureUnit*) * static_cast<size_t>(count)));
    void* list = App_Alloc(xwGetTextureListSize(count));
    if (m_Units == nullptr || list == nullptr) {
        App_Free(m_Units);
        App_Free(list);
        m_Units = nullptr;
        KaReportError(3, 32);
        return false;
    }
    std::memset(m_Units, 0, sizeof(KaTextureUnit*) * static_cast<size_t>(count));
    xwInitTextureList(&m_List, count, list);
    m_Count = count;
    return true;
}

void KaTexture::Adopt(int32_t i, KaTextureUnit* unit) {
    m_Units[i] = unit;
    ++unit->m_RefCount;
    std::memcpy(&m_List->m_Entries.get()[i], unit->m_Holder.record, sizeof(XwTexture));
}

void KaTexture::Fail() {
    for (int32_t i = 0; i < m_Count; ++i) Unreference(m_Units[i]);
    App_Free(m_Units);
    xwForgetTextureList(m_List);
    App_Free(m_List);
    m_Units = nullptr;
    m_List = nullptr;
    m_Count = 0;
    AddFlags(VO_FLAG_FAILED);
}

KaTexture::KaTexture(const void* data, uint32_t size) : KaContainer(nullptr) {
    m_Tag = KA_TAG_TEXTURE;
    SetReleaseCountdown(0);
    if (data == nullptr || size < 8) {
        KaReportError(3, 28);
        {
            Fail();
            return;
        }
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t tag = Word(data, 0);
    int32_t count = 1;
    int64_t first = 0;
    if (tag == KA_IMAGE_TAG_GBIX) {
        first = KaImageNextChunk(data, size);
    } else if (tag == KA_IMAGE_TAG_DDM || tag == KA_IMAGE_TAG_PVMH) {
        if (size < 12) {
            KaReportError(3, 28);
            {
                Fail();
                return;
            }
        }
        uint16_t raw;
        std::memcpy(&raw, bytes + 10, 2);
        count = tag == KA_IMAGE_TAG_DDM ? raw : static_cast<int16_t>(raw);
        const uint32_t next = KaImageNextChunk(data, size);
        const int64_t walk = next == 0 ? -1 : KaImageChunkWalk(bytes + next, size - next);
        first = walk < 0 ? size : next + walk;
    } else if (tag != KA_IMAGE_TAG_DDS && tag != KA_IMAGE_TAG_DSCK && tag != KA_IMAGE_TAG_PVRT) {
        KaReportError(3, 28);
        {
            Fail();
            return;
        }
    }
    if (count <= 0) {
        KaReportError(1, 37);
        return;
    }
    if (!Allocate(count)) {
        Fail();
        return;
    }
    uint64_t at = static_cast<uint64_t>(first);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t left = at < size ? static_cast<uint32_t>(size - at) : 0;
        KaTextureUnit* unit = NewImageUnit(bytes + (at < size ? at : size), left);
        if (unit == nullptr) {
            Fail();
            return;
        }
        Adopt(i, unit);
        const uint32_t next = KaImageNextChunk(bytes + at, left);
        at = next == 0 ? size : at + next;
    }
    SetReadiness(KA_CONTAINER_USABLE);
}

KaTexture::KaTexture(KaTextureSurface* const* surfaces, int32_t count) : KaContainer(nullptr) {
    m_Tag = KA_TAG_TEXTURE;
    SetReleaseCountdown(0);
    if (surfaces == nullptr || count <= 0) {
        KaReportError(1, 37);
        return;
    }
    if (!Allocate(count)) {
        Fail();
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        KaTextureUnit* unit = surfaces[i] ? surfaces[i]->GetUnit() : nullptr;
        if (unit == nullptr) {
            KaReportError(3, 49);
            {
                Fail();
                return;
            }
        }
        Adopt(i, unit);
    }
    SetReadiness(KA_CONTAINER_USABLE);
}

KaTexture::KaTexture(const void* table, uint32_t size, KaTexture* source, const void* third, int32_t flag)
    : KaContainer(nullptr) {
    (void)flag;
    m_Tag = KA_TAG_TEXTURE;
    SetReleaseCountdown(0);
    if (table == nullptr || size < 12 || Word(table, 0) != KA_TAG_BINDING_TABLE) {
        KaReportError(3, 28);
        {
            Fail();
            return;
        }
    }
    const uint64_t indexList = Word(table, 8);
    if (indexList + 4 > size) {
        KaReportError(3, 28);
        {
            Fail();
            return;
        }
    }
    const uint64_t count = Word(table, indexList);
    if (indexList + 4 + count * 4 > size) {
        KaReportError(3, 28);
        {
            Fail();
            return;
        }
    }
    if (count == 0) return;
    if (source == nullptr) {
        // Without a source list there is no unit to share, whatever the third pointer.
        KaReportError(3, 48);
        {
            Fail();
            return;
        }
    }
    (void)third;
    const int32_t sourceCount = source->GetCount();
    if (third == nullptr && count > static_cast<uint64_t>(sourceCount)) {
        KaReportError(1, 47);
        return;
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t index = Word(table, indexList + 4 + i * 4);
        if (index > KA_BINDING_INDEX_MAX) index = 0;
        if (index >= static_cast<uint32_t>(sourceCount) ||
            source->GetUnit(static_cast<int32_t>(index)) == nullptr) {
            KaReportError(1, 47);
            return;
        }
    }
    if (!Allocate(static_cast<int32_t>(count))) {
        Fail();
        return;
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t index = Word(table, indexList + 4 + i * 4);
        if (index > KA_BINDING_INDEX_MAX) index = 0;
        KaTextureUnit* unit = source->GetUnit(static_cast<int32_t>(index));
        m_Units[i] = unit;
        ++unit->m_RefCount;
        std::memcpy(&m_List->m_Entries.get()[i], &source->m_List->m_Entries.get()[index], sizeof(XwTexture));
    }
    SetReadiness(KA_CONTAINER_USABLE);
}

KaTexture::~KaTexture() {
    for (int32_t i = 0; i < m_Count; ++i) Unreference(m_Units[i]);
    App_Free(m_Units);
    xwForgetTextureList(m_List);
    App_Free(m_List);
    m_Tag = VO_TAG_DEAD;
}

KaTextureSurface::KaTextureSurface(int32_t width, int32_t height, uint32_t kind, const void* image,
                                   uint32_t size)
    : KaContainer(nullptr) {
    m_Tag = KA_TAG_TEXTURE_SURFACE;
    SetReleaseCountdown(0);
    KaTextureSystem* system = KaGetTextureSystem();
    if (system == nullptr) {
        KaReportError(3, 24);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    auto* unit = new (std::nothrow) KaTextureUnit(system, nullptr, width, height, kind, image, size);
    if (unit == nullptr || unit->IsFailed()) {
        delete unit;
        KaReportError(3, 36);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    m_Unit = unit;
    m_Unit->m_RefCount = 1;
    m_OwnsRecord = 1;
    m_OwnRecordRef = unit->m_Holder.record;
    SetReadiness(KA_CONTAINER_USABLE);
}

KaTextureSurface::KaTextureSurface(KaTexture* list, int32_t n) : KaContainer(nullptr) {
    m_Tag = KA_TAG_TEXTURE_SURFACE;
    SetReleaseCountdown(0);
    if (list == nullptr || n < 0 || n >= list->GetCount()) {
        KaReportError(3, 47);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    m_Unit = list->GetUnit(n);
    if (m_Unit == nullptr) {
        KaReportError(3, 48);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    ++m_Unit->m_RefCount;
    SetReadiness(KA_CONTAINER_USABLE);
}

KaTextureSurface::KaTextureSurface(const void* image, uint32_t size) : KaContainer(nullptr) {
    m_Tag = KA_TAG_TEXTURE_SURFACE;
    SetReleaseCountdown(0);
    m_Unit = NewImageUnit(image, size);
    if (m_Unit == nullptr) {
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    m_Unit->m_RefCount = 1;
    SetReadiness(KA_CONTAINER_USABLE);
}

KaTextureSurface::~KaTextureSurface() {
    Unreference(m_Unit);
    m_Unit = nullptr;
    m_Tag = VO_TAG_DEAD;
}

int32_t KaTextureSurface::Prepare() {
    if (m_Unit == nullptr) {
        KaReportError(3, 49);
        return 0;
    }
    return m_Unit->Prepare();
}

XwTexture* KaTextureSurface::GetRecord() const {
    return m_Unit ? m_Unit->m_Holder.record : nullptr;
}

KaPBuffer::KaPBuffer() {
    m_Tag = VO_TAG_BASE;
    KaReportError(3, 119);
}

KaPBuffer::~KaPBuffer() {
    KaReportError(3, 119);
    m_Tag = VO_TAG_DEAD;
}
