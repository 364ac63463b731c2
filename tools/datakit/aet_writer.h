// Writers of the 2D animation files: the database "aetdb.bin" and a set's "aet.bin" (layouts in
// src/ui2d/anim/aet_database.h and aet_format.h), with options that damage them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct AetDbScene {
    uint32_t sceneId = 0;
    std::string name;
};

struct AetDbSet {
    uint32_t setId = 0;
    std::string name;
    std::string fileName;
    uint32_t value = 0;
    std::vector<AetDbScene> scenes;
};

struct AetDbOptions {
    std::optional<uint32_t> setCountOverride;
    std::optional<uint32_t> firstSceneCountOverride;
    std::optional<uint32_t> firstSetNameOffsetOverride;
    bool dropFinalNul = false;  // the file ends inside its last string
};

std::string BuildAetDatabase(const std::vector<AetDbSet>& sets, const AetDbOptions& options = {});

// Keys: none (value 0), one (a constant) or n frames with their values and slopes.
struct AetCurveSpec {
    std::vector<float> frames;
    std::vector<float> values;
    std::vector<float> slopes;
};
inline AetCurveSpec Const(float v) {
    return {{}, {v}, {}};
}
inline AetCurveSpec Keys(std::vector<float> frames, std::vector<float> values, std::vector<float> slopes) {
    return {std::move(frames), std::move(values), std::move(slopes)};
}

struct AetTransformSpec {
    uint8_t blendMode = 0;
    uint8_t maskMode = 0;
    AetCurveSpec anchorX, anchorY, positionX, positionY, rotation;
    AetCurveSpec scaleX = Const(1), scaleY = Const(1), opacity = Const(1);
    bool with3D = false;
    AetCurveSpec anchorZ, positionZ, directionX, directionY, directionZ, rotationX, rotationY;
    AetCurveSpec scaleZ = Const(1);
};

struct AetMarkerSpec {
    float frame = 0;
    std::string name;
    uint32_t id = 0;
};

struct AetVideoSpec {
    uint8_t colour[3] = {0, 0, 0};
    uint16_t width = 0, height = 0;
    float sourceRate = 1;
    std::vector<uint32_t> sprites;  // none: a placeholder
};

struct AetLayerRef {
    int32_t composition = -1;  // -1: none
    int32_t layer = 0;
};

struct AetLayerSpec {
    std::string name = "layer";
    uint32_t id = 0;
    float startFrame = 0, endFrame = 60, offsetFrame = 0, rate = 1;
    uint8_t flags = 1;
    uint8_t quality = 0;
    uint8_t type = 1;
    int32_t source = -1;  // index of the scene's video (type 1) or composition (type 3)
    AetLayerRef parent;
    std::vector<AetMarkerSpec> markers;
    bool withTransform = true;
    AetTransformSpec transform;
};

struct AetCompositionSpec {
    std::vector<AetLayerSpec> layers;
};

struct AetSceneSpec {
    float startFrame = 0, endFrame = 60, frameRate = 60;
    uint32_t width = 1920, height = 1080;
    std::vector<AetCompositionSpec> compositions;  // the last is the root
    std::vector<AetVideoSpec> videos;
};

struct AetBinOptions {
    bool shareTransform = false;     // the first two layers of scene 0's first composition share one
    bool repeatFirstScene = false;   // the scene table lists scene 0 a second time
    std::optional<uint32_t> sceneCountOverride;
    std::optional<uint32_t> firstLayerCountOverride;   // scene 0, composition 0
    std::optional<uint32_t> firstSourceOverride;       // scene 0, composition 0, layer 0
    std::optional<uint32_t> firstOpacityKeysOverride;  // its opacity curve's key count
    bool misalignFirstTransform = false;
    bool unterminatedLastName = false;  // the last layer name ends the file without its NUL
};

struct AetBinImage {
    std::string bytes;
    std::vector<uint32_t> offsetFields;  // every nonzero offset field, for the relocation checks
    std::vector<uint32_t> sourceTails;   // the 16 further bytes of every video source
};

AetBinImage BuildAetBin(const std::vector<AetSceneSpec>& scenes, const AetBinOptions& options = {});

// A set archive holding "aet.bin".
std::string BuildAetSetArchive(const std::string& aetBin);

}  // namespace testsupport
