// Fixture writer for scene data sets: the node table "PFNC" and the resource table "PFRC" as
// chunks of a ChunkFileWriter, with every pointer slot listed in their "POF0" tables.
//
// Node records are laid out contiguously, the top-level ones first, then each node's children
// after it; labels "node<i>" name them in that order (for tests that look records up).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/effect/chunk_writer.h"

namespace testsupport {

struct SceneItem {
    uint32_t resourceIndex;
    int32_t resourceId;
};

struct SceneEssence {
    uint32_t type;
    std::vector<SceneItem> items;
};

struct SceneNode {
    uint32_t type = 2;
    std::vector<SceneEssence> essences;
    std::vector<SceneNode> children;
};

struct SceneResource {
    std::string name;
    std::string fileName;
    std::vector<uint8_t> data;  // empty: the resource is not in the file (null data, size 0)
};

ChunkSpec& AddNodeTable(ChunkFileWriter& writer, const std::vector<SceneNode>& topLevel);
ChunkSpec& AddResourceTable(ChunkFileWriter& writer, const std::vector<SceneResource>& resources);

// A chunk file holding one chunk, for the files of a "FILS" container.
std::vector<uint8_t> NodeTableFile(const std::vector<SceneNode>& topLevel, uint32_t alignment = 16);
std::vector<uint8_t> ResourceTableFile(const std::vector<SceneResource>& resources, uint32_t alignment = 16);

}  // namespace testsupport
