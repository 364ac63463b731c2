/*
 * Writes collision bank items byte by byte, so tests can feed the loaders data whose every field
 * they know. Background items nest blocks, groups, strips and vertex lists, each level preceded by
 * its count. Enemy items are built in two stages: the shape functions make single records through
 * EnemyColliRecord, and EnemyColliItem joins them behind a header and adds the joint tables.
 * ColliBankFolder then puts finished items into a bank and runs the load to its end.
 */
#include "support/physics/colli_item_writer.h"

#include <cmath>
#include <cstring>

#include "game/data_mgr.h"
#include "game/job_mgr.h"

namespace testsupport {

namespace {

// Appends the value's raw bytes in the host's byte order, with no padding. `size` must be above
// zero, or &out[at] would name an element past the end.
void ColliPut(Bytes& out, const void* data, size_t size) {
    const size_t at = out.size();
    out.resize(at + size);
    std::memcpy(&out[at], data, size);
}

void ColliPutInt(Bytes& out, int32_t v) { ColliPut(out, &v, 4); }
void ColliPutFloat(Bytes& out, float v) { ColliPut(out, &v, 4); }
void ColliPutVertex(Bytes& out, const ColliVertex& v) { ColliPut(out, v.data(), 12); }

// Four floats with w = 1, where ColliPutVertex writes only three.
void ColliPushVector(std::vector<float>& out, const ColliVertex& v) {
    out.insert(out.end(), {v[0], v[1], v[2], 1.0f});
}

}  // namespace

Bytes BgColliItem(const BgItemDesc& desc) {
    Bytes out;
    // `bounds` decides both this marker and the sphere in each group, so the two always agree;
    // without it the item starts with the origin and the groups' spheres are dropped. A bounded
    // item with one group and one strip of three one-vertex lists takes 104 bytes, an unbounded
    // one 84.
    if (desc.bounds) ColliPutInt(out, -1);
    ColliPutVertex(out, desc.origin);
    ColliPutFloat(out, desc.radius);
    ColliPutInt(out, static_cast<int32_t>(desc.blocks.size()));
    for (const auto& block : desc.blocks) {
        ColliPutInt(out, static_cast<int32_t>(block.size()));
        for (const BgGroupDesc& group : block) {
            ColliPutInt(out, group.attribute);
            if (desc.bounds) {
                ColliPutVertex(out, group.centre);
                ColliPutFloat(out, group.radius);
            }
            ColliPutInt(out, static_cast<int32_t>(group.strips.size()));
            for (const BgStrip& strip : group.strips) {
                ColliPutInt(out, static_cast<int32_t>(strip.size()));
                for (const BgList& list : strip) {
                    ColliPutInt(out, static_cast<int32_t>(list.size()) - 1);
                    for (const ColliVertex& v : list) ColliPutVertex(out, v);
                }
            }
        }
    }
    return out;
}

BgStrip BgStripOfVertices(const std::vector<ColliVertex>& vertices) {
    BgStrip strip;
    for (const ColliVertex& v : vertices) strip.push_back({v});
    return strip;
}

BgItemDesc BgSingleStrip(const std::vector<ColliVertex>& vertices, int32_t attribute) {
    BgGroupDesc group;
    group.attribute = attribute;
    // The average of the vertices, not the centre of the smallest sphere. With no vertices the
    // loops do nothing, so nothing is divided by zero and the radius ends as 1.
    ColliVertex centre{0, 0, 0};
    for (const ColliVertex& v : vertices)
        for (int i = 0; i < 3; ++i) centre[i] += v[i] / static_cast<float>(vertices.size());
    float radius = 0.0f;
    for (const ColliVertex& v : vertices) {
        const float d = std::sqrt((v[0] - centre[0]) * (v[0] - centre[0]) + (v[1] - centre[1]) * (v[1] - centre[1]) +
                                  (v[2] - centre[2]) * (v[2] - centre[2]));
        radius = d > radius ? d : radius;
    }
    group.centre = centre;
    // The margin of 1 keeps the farthest vertex strictly inside: (0,0,0) and (4,0,0) give centre
    // (2,0,0) and radius 3.
    group.radius = radius + 1.0f;
    group.strips.push_back(BgStripOfVertices(vertices));
    BgItemDesc desc;
    desc.origin = centre;
    desc.radius = radius + 1.0f;
    desc.blocks.push_back({group});
    return desc;
}

Bytes EnemyColliRecord(int32_t type, int32_t joint, const ColliVertex& offset, const std::vector<float>& part) {
    Bytes out;
    ColliPutInt(out, type);
    ColliPutInt(out, joint);
    ColliPutVertex(out, offset);
    // Completes the 24-byte header that comes before the floats, so a sphere record is 28 bytes
    // long.
    ColliPutInt(out, 0x7E7E7E7E);
    for (float f : part) ColliPutFloat(out, f);
    return out;
}

Bytes EnemyCapsuleRecord(int32_t joint, const ColliVertex& offset, const ColliVertex& end0, const ColliVertex& end1,
                         float radius) {
    std::vector<float> part;
    ColliPushVector(part, end0);
    ColliPushVector(part, end1);
    const ColliVertex centre{(end0[0] + end1[0]) / 2, (end0[1] + end1[1]) / 2, (end0[2] + end1[2]) / 2};
    const float half = std::sqrt((end0[0] - centre[0]) * (end0[0] - centre[0]) +
                                 (end0[1] - centre[1]) * (end0[1] - centre[1]) +
                                 (end0[2] - centre[2]) * (end0[2] - centre[2]));
    part.push_back(radius);
    // Radius of the sphere around the whole capsule: ends (0,0,0) and (0,4,0) with radius 1 give
    // half = 2 and 3 here.
    part.push_back(radius + half);
    ColliPushVector(part, centre);
    return EnemyColliRecord(1, joint, offset, part);
}

Bytes EnemySphereRecord(int32_t joint, const ColliVertex& offset, float radius) {
    return EnemyColliRecord(2, joint, offset, {radius});
}

Bytes EnemyTriangleRecord(int32_t joint, const ColliVertex& offset, const std::array<ColliVertex, 3>& corners,
                          float boundingRadius, const ColliVertex& centre) {
    std::vector<float> part;
    for (const ColliVertex& c : corners) ColliPushVector(part, c);
    // The sphere is written as the caller gave it and is not checked against the corners.
    part.push_back(boundingRadius);
    ColliPushVector(part, centre);
    return EnemyColliRecord(3, joint, offset, part);
}

Bytes EnemyQuadRecord(int32_t joint, const ColliVertex& offset, const ColliVertex& a, const ColliVertex& b) {
    // Both halves' spheres around the origin, wide enough for either half.
    const float reach = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) + std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    std::vector<float> part;
    ColliPushVector(part, a);
    ColliPushVector(part, b);
    part.push_back(reach);
    ColliPushVector(part, {0, 0, 0});
    part.push_back(reach);
    ColliPushVector(part, {0, 0, 0});
    return EnemyColliRecord(4, joint, offset, part);
}

// Joint 1, byte 3 gives 0x23. Up to seven joints these values end at 0x7F and the ragdoll bytes
// start at 0x80, so a read from the wrong table shows; with more joints the ranges overlap.
uint8_t EnemyJointByte(int32_t joint, int32_t j) { return static_cast<uint8_t>(0x10 + joint * 16 + j); }
uint8_t EnemyRagByte(int32_t joint, int32_t j) { return static_cast<uint8_t>(0x80 + joint * 12 + j); }

Bytes EnemyColliItem(const EnemyItemDesc& desc) {
    Bytes records;
    for (const Bytes& r : desc.records) records.insert(records.end(), r.begin(), r.end());
    records.resize(records.size() + desc.gap, 0xEE);
    Bytes out;
    ColliPutInt(out, 0x11111111);
    // This length includes the gap, while the record count below does not, so the tables can be
    // found only by the length and not by walking the records.
    ColliPutInt(out, static_cast<int32_t>(records.size()));
    ColliPutInt(out, desc.jointCount);
    const uint16_t reserved = 0x2222;
    const uint16_t count = static_cast<uint16_t>(desc.records.size());
    ColliPut(out, &reserved, 2);
    ColliPut(out, &count, 2);
    out.insert(out.end(), records.begin(), records.end());
    // The tables are grouped by kind, not by joint: all 16-byte entries, then all 12-byte ones,
    // then all parameter entries.
    for (int32_t i = 0; i < desc.jointCount; ++i)
        for (int32_t j = 0; j < 16; ++j) out.push_back(EnemyJointByte(i, j));
    for (int32_t i = 0; i < desc.jointCount; ++i)
        for (int32_t j = 0; j < 12; ++j) out.push_back(EnemyRagByte(i, j));
    for (int32_t i = 0; i < desc.jointCount; ++i) {
        const size_t at = static_cast<size_t>(i);
        ColliPutInt(out, at < desc.paramWords.size() ? desc.paramWords[at] : 1000 + i);
        ColliPutInt(out, 7);
        ColliPutInt(out, 8);
    }
    return out;
}

bool ColliBankFolder::Load(int32_t bank, const BankLists& lists) {
    if (DataMgr_IsBankLoaded(bank)) {
        JobMgr_RequestFreeBank(bank, 1);
        // The free has to finish before the file is replaced; with the old bank still in place,
        // the final check could report it as a successful load.
        m_Folder.RunUntilIdle();
    }
    m_Folder.Write(bank, lists);
    JobMgr_RequestLoadBank(bank, 0, 1);
    m_Folder.RunUntilIdle();
    return DataMgr_IsBankLoaded(bank);
}

}  // namespace testsupport
