// Fixture writers for the character collision layer's bank items: background-collision items
// (with or without the bounds marker, strips of lists) and enemy-collision items (every record
// type, unknown ones and joint tables), and a bank folder that loads them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/game/bank_fixture.h"

namespace testsupport {

using ColliVertex = std::array<float, 3>;
// A list of c + 1 vertices; an empty list is written with c = -1.
using BgList = std::vector<ColliVertex>;
using BgStrip = std::vector<BgList>;

struct BgGroupDesc {
    int32_t attribute = 0;
    ColliVertex centre{0, 0, 0};
    float radius = 0.0f;
    std::vector<BgStrip> strips;
};

struct BgItemDesc {
    bool bounds = true;
    ColliVertex origin{0, 0, 0};
    float radius = 1000.0f;
    std::vector<std::vector<BgGroupDesc>> blocks;
};

Bytes BgColliItem(const BgItemDesc& desc);
// A strip of one-vertex lists.
BgStrip BgStripOfVertices(const std::vector<ColliVertex>& vertices);
// A bounded item of one group holding the strip, its sphere around the vertices.
BgItemDesc BgSingleStrip(const std::vector<ColliVertex>& vertices, int32_t attribute);

// One enemy shape record: the header and the type's floats (vectors as four floats).
Bytes EnemyColliRecord(int32_t type, int32_t joint, const ColliVertex& offset, const std::vector<float>& part);
Bytes EnemyCapsuleRecord(int32_t joint, const ColliVertex& offset, const ColliVertex& end0, const ColliVertex& end1,
                         float radius);
Bytes EnemySphereRecord(int32_t joint, const ColliVertex& offset, float radius);
Bytes EnemyTriangleRecord(int32_t joint, const ColliVertex& offset, const std::array<ColliVertex, 3>& corners,
                          float boundingRadius, const ColliVertex& centre);
Bytes EnemyQuadRecord(int32_t joint, const ColliVertex& offset, const ColliVertex& a, const ColliVertex& b);

struct EnemyItemDesc {
    std::vector<Bytes> records;
    int32_t jointCount = 0;
    // First word of each joint parameter entry (joint i gets paramWords[i], or 1000 + i).
    std::vector<int32_t> paramWords;
    // Extra bytes between the records and the tables.
    uint32_t gap = 0;
};

Bytes EnemyColliItem(const EnemyItemDesc& desc);
// Byte j of joint i's table entry, of its ragdoll entry.
uint8_t EnemyJointByte(int32_t joint, int32_t j);
uint8_t EnemyRagByte(int32_t joint, int32_t j);

// Loads a bank whose first list holds the items ("KBCL" or "KCCL" entries).
class ColliBankFolder {
public:
    ColliBankFolder() = default;
    // Loads the bank (a loaded one is freed first); true when it loaded.
    bool Load(int32_t bank, const BankLists& lists);
    BankFolder& Folder() { return m_Folder; }

private:
    BankFolder m_Folder;
};

}  // namespace testsupport
