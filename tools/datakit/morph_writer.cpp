/*
 * Writes morph target sets and morph motions as linked records through XwContainerWriter. A
 * pointer is written under a name, and the block it refers to is labelled with the same name
 * further on in the chunk. Target sets go out level by level, from the target list through the
 * entry lists to the arrays and their data; motions go from header to channels to keys. Names are
 * built from loop indices, so each Ptr and its Label must form the same string.
 */
#include "datakit/morph_writer.h"

#include <cstring>

#include "datakit/xw_container_writer.h"
#include "xw/object/xw_vertex_components.h"

namespace testsupport {

// Keeps each float's bit pattern, so 1.0f becomes 0x3f800000 and not 1.
std::vector<uint32_t> FloatWords(const std::vector<float>& values) {
    std::vector<uint32_t> out(values.size());
    std::memcpy(out.data(), values.data(), values.size() * 4);
    return out;
}

std::vector<uint8_t> MakeMorphTargets(const std::vector<MorphTargetSpec>& targets, const std::string& info) {
    XwContainerWriter w(info);
    w.BeginChunk("XMRT");
    w.I32(int32_t(targets.size()));
    w.Ptr("mt.targets");
    w.Label("mt.targets");
    // All target records are written before any entry list, which keeps them contiguous behind
    // their one label.
    for (size_t j = 0; j < targets.size(); ++j) {
        w.I32(int32_t(targets[j].arrays.size()));
        w.Ptr("mt.entries" + std::to_string(j));
    }
    for (size_t j = 0; j < targets.size(); ++j) {
        w.Label("mt.entries" + std::to_string(j));
        for (size_t i = 0; i < targets[j].arrays.size(); ++i) {
            // This test must match the skip in the array loop below: an entry with flags gets a
            // pointer and later a label, one without gets null and no label.
            const bool data = targets[j].arrays[i].flags != 0;
            w.U32(data ? 0x2 : 0x0);
            if (data) {
                w.Ptr("mt.array" + std::to_string(j) + "." + std::to_string(i));
            } else {
                w.Null();
            }
        }
    }
    for (size_t j = 0; j < targets.size(); ++j) {
        for (size_t i = 0; i < targets[j].arrays.size(); ++i) {
            const MorphArraySpec& a = targets[j].arrays[i];
            if (a.flags == 0) continue;
            const std::string name = std::to_string(j) + "." + std::to_string(i);
            w.Label("mt.array" + name);
            w.U32(0);
            w.U32(a.flags);
            // The vertex size follows from the flags, while count and words go out as given, so
            // the caller must keep those two in step.
            w.I32(int32_t(xwGetMorphVertexSize(a.flags)));
            w.I32(a.count);
            w.Ptr("mt.data" + name);
            w.Label("mt.data" + name);
            for (uint32_t word : a.words) w.U32(word);
        }
    }
    w.EndChunk();
    return w.Build();
}

std::vector<uint8_t> MakeMorphMotion(const std::vector<MorphChannelSpec>& channels, uint32_t wrap, float end,
                                     const std::string& info) {
    XwContainerWriter w(info);
    w.BeginChunk("XZMM");
    // The default wrap of 0x10000 gives the motion word 0x10008.
    w.U32(0x8 | wrap);
    w.F32(0.0f);
    w.F32(end);
    w.I32(int32_t(channels.size()));
    w.Ptr("mm.channels");
    w.Label("mm.channels");
    for (size_t i = 0; i < channels.size(); ++i) {
        w.U32(0x1000000);
        w.U32(0x2 | 0x20000);  // linear keys, clamped to the channel range
        w.I32(channels[i].target);
        w.F32(0.0f);
        w.F32(end);
        w.F32(0.0f);
        w.F32(end);
        w.U32(uint32_t(channels[i].keys.size()));
        w.U32(0);
        w.Ptr("mm.keys" + std::to_string(i));
    }
    // Keys come after the last channel record, so the records stay contiguous. Each key is two
    // words, frame then weight.
    for (size_t i = 0; i < channels.size(); ++i) {
        w.Label("mm.keys" + std::to_string(i));
        for (const auto& [frame, weight] : channels[i].keys) {
            w.F32(frame);
            w.F32(weight);
        }
    }
    w.EndChunk();
    return w.Build();
}

std::vector<uint8_t> MakeCubeMorphTargets(const std::string& info) {
    std::vector<float> delta;
    // Three floats per vertex, so delta ends up with 3 * kCubeVertices values.
    for (int v = 0; v < kCubeVertices; ++v) delta.insert(delta.end(), {1.0f, 0.0f, 0.0f});
    // The second target's array keeps its default flags of 0 and so becomes a null entry.
    return MakeMorphTargets({{{MorphArraySpec{0x2, kCubeVertices, FloatWords(delta)}}}, {{MorphArraySpec{}}}},
                            info);
}

}  // namespace testsupport
