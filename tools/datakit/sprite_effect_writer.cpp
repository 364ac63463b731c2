/*
 * Turns a few sprite settings into a complete effect set, draws a texture for it and packs such
 * sets into a bank. SpriteEffectSet makes one child node per burst, lets the scene data writer lay
 * out the tree, then appends the material and texture blocks that the nodes refer to by label; the
 * burst index joins the two steps. EffectBankBytes takes finished sets, changes a size word in
 * each for the time of the build and restores it in the image.
 */
#include "datakit/sprite_effect_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "datakit/bank_writer.h"
#include "datakit/chunk_writer.h"
#include "datakit/image_file_writer.h"
#include "datakit/scene_data_writer.h"
#include "effect/core/qmx_node_record.h"
#include "effect/scene/qdt_primitive.h"

namespace testsupport {

namespace {

constexpr uint32_t kMaterialEssence = 101;
constexpr uint32_t kTextureEssence = 300;
constexpr uint32_t kTextureStateWords = 13;
constexpr int32_t kAlphaBlend = 3;
constexpr int32_t kRootCore = 4;
constexpr int32_t kChildCore = 2;
constexpr int32_t kEndWhenNoChild = 2;
constexpr int32_t kPlayOn = 0;

SceneNode BurstNode(const SpriteBurst& burst, size_t index, bool textured) {
    // Zeroed because the whole struct is copied out as words below, including fields that are not
    // set here.
    _qdtPrimitiveInfo info{};
    info.scatterShape = burst.upperHalf ? 1 : 0;
    info.radius = burst.radius;
    info.radiusMin = 0.0f;
    // A burst asking for zero or fewer sprites still gets one.
    info.spriteCount = std::max(burst.sprites, 1);
    info.width = burst.size;
    info.widthMin = burst.sizeMin;
    info.height = burst.size;
    info.heightMin = -1.0f;
    info.keepAspect = 1;  // square sprites of the drawn width
    info.useDrawManager = 1;
    SceneCoreParams params;
    params.startDelay = burst.startDelay;
    params.life = burst.life;
    SceneNode node;
    node.type = QMX_NODE_TYPE_PRIMITIVE;
    node.base.blendMode = kAlphaBlend;
    node.base.coreType = kChildCore;
    node.base.coreParams = params.Words();
    // Made by the root's core from its first frame on, after the start delay.
    node.base.flags |= QMX_NODE_FLAG_SCHEDULED;
    const std::string n = std::to_string(index);
    std::vector<SceneItem> items;
    // Index 0 is the single resource SpriteEffectSet adds for a textured effect.
    if (textured) items.push_back({0, 0});
    // The labels have to be those SpriteEffectSet gives the blocks it appends: mat0 and tex0 for
    // burst 0.
    node.essences = {{kMaterialEssence, {}, "mat" + n}, {kTextureEssence, items, "tex" + n}};
    // The struct's size has to be a multiple of four, since the division rounds down while the
    // copy takes every byte.
    node.typeData.resize(sizeof info / 4);
    std::memcpy(node.typeData.data(), &info, sizeof info);
    return node;
}

}  // namespace

std::vector<uint8_t> SpriteEffectSet(const SpriteEffect& effect) {
    const bool textured = !effect.texture.empty();
    SceneNode root;
    root.base.coreType = kRootCore;
    // A tree root makes no essences: the sprites are its children.
    root.base.coreParams = SceneCoreParams().SetEndMode(effect.finishes ? kEndWhenNoChild : kPlayOn).Words();
    for (size_t i = 0; i < effect.bursts.size(); ++i) root.children.push_back(BurstNode(effect.bursts[i], i, textured));
    ChunkFileWriter nodes(16);
    // The body belongs to the writer, so the blocks have to be appended before nodes.Bytes() is
    // called.
    ChunkBody& body = AddNodeTable(nodes, {root}).body;
    for (size_t i = 0; i < effect.bursts.size(); ++i) {
        const std::string n = std::to_string(i);
        body.Label("mat" + n);
        body.Word(effect.bursts[i].colour);
        body.Label("tex" + n);
        body.Zeros(kTextureStateWords * 4);
    }
    std::vector<SceneResource> resources;
    if (textured) resources.push_back({effect.textureName, effect.textureName, effect.texture});
    return MakeFils({{"nodes.pfn", nodes.Bytes()}, {"res.pfr", ResourceTableFile(resources)}});
}

std::vector<uint8_t> SoftSpriteTexture(uint32_t rgb, uint32_t side) {
    std::vector<uint8_t> bgra;
    bgra.reserve(size_t{side} * side * 4);
    const float centre = float(side) * 0.5f;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            // Measured from pixel centres and scaled so that the edge is at distance 1: with side
            // 8, column 3 gives (3.5 - 4) / 4 = -0.125.
            const float dx = (float(x) + 0.5f - centre) / centre, dy = (float(y) + 0.5f - centre) / centre;
            const float fall = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // The low byte of rgb is blue and goes first. Doubling the fall keeps alpha at 255
            // over the inner half of the radius: with side 8, pixel (3, 3) gets 255, pixel (0, 3)
            // gets 59 and the corner gets 0.
            bgra.insert(bgra.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16),
                                     uint8_t(std::lround(255.0f * std::min(1.0f, 2.0f * fall)))});
        }
    }
    return imagefile::WriteTga(side, side, 32, bgra);
}

std::vector<uint8_t> EffectBankBytes(const std::map<int32_t, std::vector<uint8_t>>& sets,
                                     const std::vector<uint8_t>& filler) {
    // The first 64 bytes of a set as they stand in the built image, and the size word to put back
    // there.
    struct Patch {
        std::vector<uint8_t> prefix;
        uint32_t sizeWord;
    };
    std::vector<Patch> patches;
    // The map is sorted, so its last key is the largest: sets at 2 and 5 give entries 0 to 5, four
    // of them filler. No sets still give one filler entry, and sets under negative keys are not
    // written.
    const int32_t last = sets.empty() ? 0 : std::max(sets.rbegin()->first, 0);
    std::vector<std::vector<uint8_t>> entries;
    for (int32_t i = 0; i <= last; ++i) {
        auto it = sets.find(i);
        if (it == sets.end()) {
            entries.push_back(filler);
            continue;
        }
        std::vector<uint8_t> entry = it->second;
        if (entry.size() >= 64 && std::memcmp(entry.data(), "FILS", 4) == 0) {
            const uint32_t headerSize = ReadWord(entry, 8);
            patches.push_back({{}, ReadWord(entry, 4)});
            // Makes header and size together cover the whole entry: 1000 bytes with a 16-byte
            // header give 984.
            WriteWord(entry, 4, static_cast<uint32_t>(entry.size()) - headerSize);
            // Copied after the size word is changed, because the search below has to match the
            // bytes the builder was given.
            patches.back().prefix.assign(entry.begin(), entry.begin() + 64);
        }
        entries.push_back(entry);
    }
    std::vector<uint8_t> bytes = BankImage({entries}).bytes();
    // The builder lays entries out in order: each set is looked for after the one before, so that
    // sets alike in their first bytes each get their own word back.
    auto from = bytes.begin();
    for (const Patch& patch : patches) {
        auto at = std::search(from, bytes.end(), patch.prefix.begin(), patch.prefix.end());
        if (at == bytes.end()) return {};
        WriteWord(bytes, size_t(at - bytes.begin()) + 4, patch.sizeWord);
        from = at + long(patch.prefix.size());
    }
    return bytes;
}

}  // namespace testsupport
