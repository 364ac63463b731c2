#include "scenegfx/container/ka_xw_container.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "xw/object/xw_object.h"

namespace {

uint32_t Word(const void* base, uint64_t offset) {
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, 4);
    return value;
}

uint8_t* DataBase(const void* container) {
    return const_cast<uint8_t*>(static_cast<const uint8_t*>(container)) + Word(container, 12);
}

// Walks the data chunks from the data base (at most the info chunk's count, up to "XEND") and
// calls visit(tag, payload) until it returns true.
template <class Visit>
void WalkDataChunks(const void* container, Visit visit) {
    const int32_t count = static_cast<int32_t>(Word(container, 8));
    uint8_t* base = DataBase(container);
    uint8_t* chunk = base;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t tag = Word(chunk, 0);
        if (tag == KA_XW_TAG_XEND) return;
        if (visit(tag, base + Word(chunk, 8))) return;
        chunk += uint64_t{Word(chunk, 4)} + 8;
    }
}

bool IsLookedUp(uint32_t tag) {
    switch (tag) {
        case KA_XW_TAG_XZOB:
        case KA_XW_TAG_XZTL:
        case KA_XW_TAG_XZCA:
        case KA_XW_TAG_XZMC:
        case KA_XW_TAG_XZLI:
        case KA_XW_TAG_XZML:
        case KA_XW_TAG_XZMO:
        case KA_XW_TAG_XZMA:
        case KA_XW_TAG_XLMT:
            return true;
        default:
            return false;
    }
}

int32_t Reject(const char* why) {
    VoPrintError("KaXwValidate: %s", why);
    return 0;
}

}  // namespace

int32_t KaXwContainerSize(const void* container) {
    uint64_t offset = 0;
    while (Word(container, offset) != KA_XW_TAG_XEND) offset += uint64_t{Word(container, offset + 4)} + 8;
    return static_cast<int32_t>(offset + 16);
}

void KaXwRelocate(void* container, int32_t* count, void** dataBase) {
    uint8_t* base = DataBase(container);
    if (count != nullptr) *count = static_cast<int32_t>(Word(container, 8));
    if (dataBase != nullptr) *dataBase = base;
    const uint8_t* table = static_cast<uint8_t*>(container) + Word(container, 20);
    const uint32_t entries = Word(table, 8);
    const uint32_t baseOffset = arena::OffsetOf(base);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* field = base + (Word(table, 16 + uint64_t{i} * 4) & ~3u);
        const uint32_t value = Word(field, 0) + baseOffset;
        std::memcpy(field, &value, 4);
    }
}

void* KaXwRelocateFirst(void* container) {
    KaXwRelocate(container, nullptr, nullptr);
    uint8_t* base = DataBase(container);
    return base + Word(base, 8);
}

void KaXwFindObject(XwObject** object, XwTextureListChunk** textureList, void* container) {
    if (object != nullptr) *object = nullptr;
    if (textureList != nullptr) *textureList = nullptr;
    if (object == nullptr && textureList == nullptr) return;
    KaXwRelocate(container, nullptr, nullptr);
    WalkDataChunks(container, [&](uint32_t tag, uint8_t* payload) {
        if (tag == KA_XW_TAG_XZTL && textureList != nullptr)
            *textureList = reinterpret_cast<XwTextureListChunk*>(payload);
        if (tag != KA_XW_TAG_XZOB) return false;
        if (object != nullptr) *object = reinterpret_cast<XwObject*>(payload);
        return true;
    });
}

namespace {
// The camera and light lookups: the first chunk of each kind, until every requested output holds
// a result.
void FindPair(void** first, uint32_t firstTag, void** second, uint32_t secondTag, void* container) {
    if (first != nullptr) *first = nullptr;
    if (second != nullptr) *second = nullptr;
    if (first == nullptr && second == nullptr) return;
    KaXwRelocate(container, nullptr, nullptr);
    WalkDataChunks(container, [&](uint32_t tag, uint8_t* payload) {
        if (tag == firstTag && first != nullptr && *first == nullptr) *first = payload;
        if (tag == secondTag && second != nullptr && *second == nullptr) *second = payload;
        return (first == nullptr || *first != nullptr) && (second == nullptr || *second != nullptr);
    });
}
}  // namespace

void KaXwFindCamera(void** camera, void** cameraMotion, void* container) {
    FindPair(camera, KA_XW_TAG_XZCA, cameraMotion, KA_XW_TAG_XZMC, container);
}

void KaXwFindLight(void** light, void** lightMotion, void* container) {
    FindPair(light, KA_XW_TAG_XZLI, lightMotion, KA_XW_TAG_XZML, container);
}

void KaXwFindMotion(void** motion, void* container) {
    if (motion == nullptr) return;
    *motion = nullptr;
    KaXwRelocate(container, nullptr, nullptr);
    WalkDataChunks(container, [&](uint32_t tag, uint8_t* payload) {
        if (tag != KA_XW_TAG_XZMA && tag != KA_XW_TAG_XZMC && tag != KA_XW_TAG_XZML && tag != KA_XW_TAG_XZMO)
            return false;
        *motion = payload;
        return true;
    });
}

void KaXwFindLightMotionList(void** list, const void* container) {
    if (list == nullptr) return;
    *list = nullptr;
    if (Word(container, 0) != KA_XW_TAG_XLIF) return;
    WalkDataChunks(container, [&](uint32_t tag, uint8_t* payload) {
        if (tag == KA_XW_TAG_XLMT) *list = payload;
        return false;
    });
}

int32_t KaXwValidate(const void* container, size_t size) {
    if (container == nullptr) return Reject("no container");
    if (size < 24 || uint64_t{Word(container, 4)} + 8 > size || Word(container, 4) < 16)
        return Reject("the info chunk does not fit in the image");
    if (!arena::ContainsRange(container, size)) return Reject("the image lies outside the memory arena");

    // The container-size walk must reach "XEND" inside the image.
    uint64_t end = 0;
    for (;;) {
        if (end + 8 > size) return Reject("no \"XEND\" chunk inside the image");
        if (Word(container, end) == KA_XW_TAG_XEND) break;
        end += uint64_t{Word(container, end + 4)} + 8;
    }
    if (end + 16 > size) return Reject("the \"XEND\" chunk runs past the image");

    const int64_t count = static_cast<int32_t>(Word(container, 8));
    const uint64_t base = Word(container, 12);
    const uint64_t table = Word(container, 20);
    if (count < 0) return Reject("negative chunk count");
    if (base < 24 || base > end || base % 4 != 0) return Reject("the data base lies outside the data");
    if (table % 4 != 0 || table + 16 > size) return Reject("the relocation chunk lies outside the image");
    const uint64_t entries = Word(container, table + 8);
    if (table + 16 + entries * 4 > size) return Reject("the relocation table runs past the image");
    const uint64_t dataEnd = table >= base && table <= end ? table : end;
    const uint64_t dataLength = dataEnd - base;

    // Every chunk a lookup visits; their header words must survive the relocation unchanged.
    std::vector<uint64_t> headers;
    uint64_t chunk = base;
    for (int64_t i = 0; i < count; ++i) {
        if (chunk + 8 > size) return Reject("a data chunk runs past the image");
        const uint32_t tag = Word(container, chunk);
        if (tag == KA_XW_TAG_XEND) break;
        const uint64_t chunkSize = Word(container, chunk + 4);
        if (chunkSize < 4 || chunk + 8 + chunkSize > size) return Reject("a data chunk runs past the image");
        headers.push_back(chunk - base);
        if (i == 0 || IsLookedUp(tag)) {
            const uint64_t payload = Word(container, chunk + 8);
            if (payload % 4 != 0 || payload + 4 > dataLength)
                return Reject("a chunk's payload lies outside the data");
        }
        chunk += chunkSize + 8;
    }

    std::vector<uint32_t> fields(entries);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint32_t field = Word(container, table + 16 + i * 4) & ~3u;
        if (uint64_t{field} + 4 > dataLength) return Reject("a relocation entry lies beyond the data");
        if (Word(container, base + field) > dataLength)
            return Reject("a relocated field points outside the data");
        fields[i] = field;
    }
    std::sort(fields.begin(), fields.end());
    if (std::adjacent_find(fields.begin(), fields.end()) != fields.end())
        return Reject("a field is listed twice for relocation");
    for (uint64_t header : headers) {
        // Chunk sizes need not be multiples of 4, so a field may start up to 3 bytes before one.
        const uint64_t from = header >= 3 ? header - 3 : 0;
        auto hit = std::lower_bound(fields.begin(), fields.end(), static_cast<uint32_t>(from));
        if (hit != fields.end() && *hit < header + 12)
            return Reject("a relocation entry overwrites a chunk header");
    }
    return 1;
}

int32_t KaXwFindObjectChecked(XwObject** object, XwTextureListChunk** textureList, void* container,
                              size_t size) {
    if (object != nullptr) *object = nullptr;
    if (textureList != nullptr) *textureList = nullptr;
    if (!KaXwValidate(container, size)) return 0;
    XwObject* foundObject = nullptr;
    XwTextureListChunk* foundList = nullptr;
    KaXwFindObject(&foundObject, &foundList, container);
    if ((foundObject != nullptr && !xwValidateObject(foundObject, container, size)) ||
        (foundList != nullptr && !xwValidateTextureListChunk(foundList, container, size)))
        return 0;
    if (object != nullptr) *object = foundObject;
    if (textureList != nullptr) *textureList = foundList;
    return 1;
}

int32_t KaXwFindCameraChecked(void** camera, void** cameraMotion, void* container, size_t size) {
    if (camera != nullptr) *camera = nullptr;
    if (cameraMotion != nullptr) *cameraMotion = nullptr;
    if (!KaXwValidate(container, size)) return 0;
    KaXwFindCamera(camera, cameraMotion, container);
    return 1;
}

int32_t KaXwFindLightChecked(void** light, void** lightMotion, void* container, size_t size) {
    if (light != nullptr) *light = nullptr;
    if (lightMotion != nullptr) *lightMotion = nullptr;
    if (!KaXwValidate(container, size)) return 0;
    KaXwFindLight(light, lightMotion, container);
    return 1;
}

int32_t KaXwFindMotionChecked(void** motion, void* container, size_t size) {
    if (motion != nullptr) *motion = nullptr;
    if (!KaXwValidate(container, size)) return 0;
    KaXwFindMotion(motion, container);
    return 1;
}

void* KaXwRelocateFirstChecked(void* container, size_t size) {
    if (!KaXwValidate(container, size)) return nullptr;
    if (static_cast<int32_t>(Word(container, 8)) < 1 || Word(DataBase(container), 0) == KA_XW_TAG_XEND) {
        Reject("the container has no data chunk");
        return nullptr;
    }
    return KaXwRelocateFirst(container);
}
