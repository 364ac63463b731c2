// Hand-built model objects (header and vertex arrays only) and morph target sets in one arena
// range, for the morph blend and working-copy tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "../motion/arena_buffer.h"
#include "xw/morph/xw_morph_data.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"

namespace xwtest {

// The bits of 1.0f.
inline constexpr uint32_t F1 = 0x3F800000;

inline uint32_t FloatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

inline float WordFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

class MorphBuild {
public:
    explicit MorphBuild(size_t size = 1 << 20) : m_Arena(size) {}

    // A vertex array of `count` vertices whose data is `words` (count x stride / 4 of them).
    XwVertexArray* Array(uint32_t format, int32_t count, const std::vector<uint32_t>& words,
                         uint32_t ownership = 0) {
        const auto stride = int32_t(xwGetVertexSize(format));
        auto* a = m_Arena.Reserve<XwVertexArray>(1);
        *a = XwVertexArray{};
        a->m_Format = format;
        a->m_Stride = stride;
        a->m_Count = count;
        a->m_Ownership = ownership;
        a->m_Data = Bytes(words, size_t(count) * size_t(stride));
        return a;
    }
    XwObject* Object(const std::vector<XwVertexArray*>& arrays) {
        auto* o = m_Arena.Reserve<XwObject>(1);
        *o = XwObject{};
        auto* list = m_Arena.Reserve<XwListEntry>(arrays.size());
        for (size_t i = 0; i < arrays.size(); ++i) {
            list[i].m_Kind = XW_VERTEX_ARRAY_PLAIN;
            list[i].m_Item.set(reinterpret_cast<XwListItem*>(arrays[i]));
        }
        o->m_VertexArrayCount = int32_t(arrays.size());
        o->m_VertexArrays.set(list);
        return o;
    }
    // A target array with the component flags; the stride is the unpacked vertex size.
    XwMorphTargetArray* TargetArray(uint32_t flags, int32_t count, const std::vector<uint32_t>& words) {
        auto* t = m_Arena.Reserve<XwMorphTargetArray>(1);
        *t = XwMorphTargetArray{};
        t->m_Flags = flags;
        t->m_Stride = int32_t(xwGetMorphVertexSize(flags));
        t->m_Count = count;
        t->m_Data = Bytes(words, size_t(count) * size_t(t->m_Stride));
        return t;
    }
    // One target per row; each row gives the target array of every vertex array (null: no data).
    XwMorphTargetSet* Targets(const std::vector<std::vector<XwMorphTargetArray*>>& rows) {
        auto* set = m_Arena.Reserve<XwMorphTargetSet>(1);
        auto* targets = m_Arena.Reserve<XwMorphTarget>(rows.size());
        for (size_t j = 0; j < rows.size(); ++j) {
            auto* entries = m_Arena.Reserve<XwMorphArrayEntry>(rows[j].size());
            for (size_t i = 0; i < rows[j].size(); ++i) {
                entries[i].m_Kind = rows[j][i] != nullptr ? XW_MORPH_ENTRY_HAS_DATA : 0;
                entries[i].m_Array.set(rows[j][i]);
            }
            targets[j].m_ArrayCount = int32_t(rows[j].size());
            targets[j].m_Arrays.set(entries);
        }
        set->m_TargetCount = int32_t(rows.size());
        set->m_Targets.set(targets);
        return set;
    }
    // A work buffer of `size` bytes followed by 64 guard bytes of 0xCD, 16-byte aligned.
    uint8_t* Work(size_t size) {
        auto* w = m_Arena.Reserve<uint8_t>(size + 64);
        std::memset(w, 0xCD, size + 64);
        return w;
    }
    static bool GuardIntact(const uint8_t* work, size_t size) {
        for (size_t i = 0; i < 64; ++i)
            if (work[size + i] != 0xCD) return false;
        return true;
    }

private:
    uint8_t* Bytes(const std::vector<uint32_t>& words, size_t bytes) {
        auto* data = m_Arena.Reserve<uint8_t>(bytes > 0 ? bytes : 4);
        std::memset(data, 0, bytes);
        if (!words.empty()) std::memcpy(data, words.data(), std::min(bytes, words.size() * 4));
        return data;
    }

    ArenaBuffer m_Arena;
};

inline std::vector<uint32_t> Words(const void* data, size_t bytes) {
    std::vector<uint32_t> out(bytes / 4);
    std::memcpy(out.data(), data, out.size() * 4);
    return out;
}

}  // namespace xwtest
