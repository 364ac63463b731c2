// Fixture writer for scene data sets: the node table "PFNC" and the resource table "PFRC" as
// chunks of a ChunkFileWriter, with every pointer slot listed in their "POF0" tables.
//
// Node records are laid out contiguously, the top-level ones first, then each node's children
// after it; labels "node<i>" name them in that order (for tests that look records up).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datakit/chunk_writer.h"

namespace testsupport {

struct SceneItem {
    uint32_t resourceIndex;
    int32_t resourceId;
};

struct SceneEssence {
    uint32_t type;
    std::vector<SceneItem> items;
    // Label of the essence's parameter block in the node table's body ("" for none); the test
    // appends the labelled block to the body that AddNodeTable returns.
    std::string parameters = {};
};

// A behaviour reference (the 40-byte behaviour record header).
struct SceneMomRef {
    uint32_t type = 0;
    int32_t id = 0;
    float start = 0.0f;
    float startBound = 0.0f;
    float duration = -1.0f;
    float durationBound = 0.0f;
    int32_t essenceHint = -1;
    // Label of the parameter block in the node table's body ("" for none); the test appends the
    // labelled block to the body that AddNodeTable returns.
    std::string parameters = {};
};

// One entry of a node's behaviour-list table.
struct SceneMomList {
    int32_t listId = 0;
    uint32_t flags = 0;
    int32_t matrixMode = 0;
    int32_t requiredPrevious = -1;
    int32_t nextListId = -1;
    std::vector<SceneMomRef> refs;
};

// The node-base words of a record beyond its type, essences and links; the defaults write the
// same bytes as a record without them (priority -1, everything else 0, no tables).
struct SceneNodeBase {
    int32_t dataId = 0;
    uint32_t flags = 0;
    int32_t blendMode = 0;
    int32_t linkMode = 0;
    int32_t translationOnly = 0;
    int32_t linkPartIndex = 0;
    int32_t linkPartId = 0;
    int32_t anchorArgument = 0;
    int32_t priority = -1;
    int32_t subPriority = 0;
    int32_t fogMode = 0;
    int32_t defaultList = 0;
    int32_t coreType = -1;  // < 0: no core reference
    // The core parameter record's words (padded with zeros to its 25 words); empty: none.
    std::vector<uint32_t> coreParams = {};
    std::vector<SceneMomList> lists;
    std::vector<SceneMomRef> pre;
    std::vector<SceneMomRef> post;
};

struct SceneNode {
    uint32_t type = 2;
    std::vector<SceneEssence> essences;
    std::vector<SceneNode> children;
    SceneNodeBase base;
    // The node type's own record (offset 0x5c); empty: none.
    std::vector<uint32_t> typeData = {};
    // Words of the type record written as pointer slots instead: (word index, label of a block
    // the scene's block writer appends).
    std::vector<std::pair<size_t, std::string>> typePointers = {};
    // A top-level node's entry in the node table's name table; when no top-level node has one the
    // table has none.
    std::string treeName = {};
};

// Core parameter records by field, for SceneNodeBase::coreParams.
struct SceneCoreParams {
    uint32_t flags = 0;
    float startDelay = 0.0f;  // or, as an integer, a root's end mode (SetEndMode)
    float startDelayBound = 0.0f;
    float life = -1.0f;
    float lifeBound = 0.0f;
    float makerEnd = -1.0f;
    float makerEndBound = 0.0f;
    int32_t perEmission = 1;
    int32_t perEmissionBound = 0;
    float interval = -1.0f;
    float intervalBound = 0.0f;
    uint32_t probability = 100;
    int32_t emissions = 1;
    int32_t emissionsBound = 0;
    float stopTime = 0.0f;
    float stopTimeBound = 0.0f;
    float cullRadius[2] = {0.0f, 0.0f};
    float farDistance[2] = {0.0f, 0.0f};
    int32_t notice = 0;
    int32_t noticeValues[3] = {0, 0, 0};
    int32_t endMode = 0;
    bool useEndMode = false;

    SceneCoreParams& SetEndMode(int32_t mode) {
        endMode = mode;
        useEndMode = true;
        return *this;
    }
    std::vector<uint32_t> Words() const;
};

// Little-endian words of a float, for type records written as words.
uint32_t FloatWord(float value);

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
