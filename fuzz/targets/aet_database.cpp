// The 2D animation data: a set's "aet.bin" checked and relocated in an arena block as a set load
// does, then every scene, composition, layer, marker, transform curve, video and source walked
// and evaluated in place; and the same bytes read as the database "aetdb.bin", every set and
// scene then looked up by id, by ordinal and by name.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "datakit/aet_writer.h"
#include "fuzz_arena.h"
#include "fuzz_target.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/anim/aet_format.h"
#include "ui2d/anim/aet_relocate.h"

namespace fuzz_aet_database {

using namespace testsupport;

// Seeds takes element 1 as the plain scene, so the order of the returned list matters. The first
// scene gathers the optional parts: keyed and 3D transforms, a parent link, markers, a nested
// layer and a layer without a transform.
std::vector<AetSceneSpec> RichScenes() {
    AetSceneSpec scene;
    AetVideoSpec video;
    video.sprites = {1, 2, 3};
    video.sourceRate = 2;
    AetVideoSpec placeholder;
    scene.videos = {video, placeholder};
    AetLayerSpec inner;
    inner.id = 30, inner.source = 0, inner.flags = 9;
    inner.transform.positionX = Keys({0, 10, 20}, {0, 5, 10}, {0.5f, 0.5f, 0.5f});
    inner.transform.opacity = Keys({0, 30}, {1, 0}, {0, 0});
    AetLayerSpec parent;
    parent.id = 20, parent.source = 1;
    parent.transform.with3D = true;
    parent.transform.positionZ = Const(4);
    parent.transform.rotationX = Keys({0, 60}, {0, 90}, {1, 1});
    AetLayerSpec child;
    child.id = 21, child.source = 0, child.parent = {1, 0};
    child.markers = {{3, "M1", 1}, {9, "M2", 2}};
    child.transform.maskMode = 1;
    AetLayerSpec nested;
    nested.id = 22, nested.type = 3, nested.source = 0, nested.flags = 3;
    AetLayerSpec audio;
    audio.id = 23, audio.type = 2, audio.withTransform = false;
    // Layers refer to videos and compositions by position, so reordering these lists changes what
    // each source and parent points at.
    scene.compositions = {{{inner}}, {{parent, child, nested, audio}}};
    AetSceneSpec plain;
    plain.width = 640, plain.height = 480;
    plain.compositions = {{{AetLayerSpec{}}}};
    return {scene, plain};
}

// The first three seeds are scene images and the last is a database. They need no tag to tell them
// apart, because Run gives each input to both readers.
std::vector<FuzzSeed> Seeds() {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"rich-aet.bin", bytes(BuildAetBin(RichScenes()).bytes)});
    seeds.push_back({"plain-aet.bin", bytes(BuildAetBin({RichScenes()[1]}).bytes)});
    AetSceneSpec empty;
    seeds.push_back({"empty-scene-aet.bin", bytes(BuildAetBin({empty}).bytes)});
    // Sets are listed as 1, 4, 2 and the scenes of set 1 as 1, 7, 3, so id order and listed order
    // differ. Set 4 covers a set without scenes.
    seeds.push_back({"aetdb.bin", bytes(BuildAetDatabase({{1, "SET_A", "aet_a.farc", 5, {{1, "S1"}, {7, "S7"}, {3, "S3"}}},
                                                          {4, "SET_B", "aet_b.farc", 0, {}},
                                                          {2, "SET_C", "aet_c.farc", 9, {{0, "ONLY"}}}}))});
    return seeds;
}

float Probe(const AetCurve* curve, float frame) {
    return AetCurve_Evaluate(curve, frame);
}

// Evaluates a curve at its keys, between them and outside them.
float EvaluateCurve(const AetCurve& curve) {
    // These probes also cover curves with no key or one key. Every ordered comparison with NaN is
    // false, so a key search must still end inside the key array for it.
    float sum = Probe(&curve, -1.0f) + Probe(&curve, 1e9f) + Probe(&curve, std::numeric_limits<float>::quiet_NaN());
    if (curve.keyCount > 1) {
        const float* frames = curve.keys.get();
        // The cap bounds the work for a huge key count: a curve of 1000 keys gets 64 keys visited,
        // which makes 128 probes.
        const uint32_t limit = curve.keyCount < 64 ? curve.keyCount : 64;
        // Keys at 0, 10 and 20 are probed at 0, 0.5, 10, 10.5, 20 and 20.5, so the last probe lies
        // just past the final key.
        for (uint32_t i = 0; i < limit; ++i) sum += Probe(&curve, frames[i]) + Probe(&curve, frames[i] + 0.5f);
    }
    return sum;
}

// Returns 0 for a layer without a transform, such as the audio layer of the rich seed. The 3D
// block is optional too and adds eight more curves when present.
float WalkTransform(const AetTransform* t) {
    if (t == nullptr) return 0.0f;
    float sum = static_cast<float>(t->blendMode + t->maskMode);
    for (const AetCurve* c : {&t->anchorX, &t->anchorY, &t->positionX, &t->positionY, &t->rotation, &t->scaleX,
                              &t->scaleY, &t->opacity}) {
        sum += EvaluateCurve(*c);
    }
    if (const AetTransform3D* t3 = t->transform3D.get()) {
        for (const AetCurve* c : {&t3->anchorZ, &t3->positionZ, &t3->directionX, &t3->directionY, &t3->directionZ,
                                  &t3->rotationX, &t3->rotationY, &t3->scaleZ}) {
            sum += EvaluateCurve(*c);
        }
    }
    return sum;
}

// The sum exists only to make each read count. A failed lookup by id adds 1 to it and is not
// reported as an error.
float WalkLayer(const AetScene* scene, const AetLayer& layer) {
    float sum = layer.startFrame + layer.endFrame + layer.rate;
    // Building a string reads the name up to its terminator, so a name has to end within the
    // image.
    if (const char* name = layer.name.get()) sum += static_cast<float>(std::string(name).size());
    // This loop stops only at a null parent, so it needs an image whose parent links form no
    // cycle.
    for (const AetLayer* p = layer.parent.get(); p != nullptr; p = p->parent.get()) sum += static_cast<float>(p->id);
    const AetMarker* markers = layer.markers.get();
    for (uint32_t m = 0; m < layer.markerCount; ++m) {
        sum += markers[m].frame;
        if (const char* name = markers[m].name.get()) sum += static_cast<float>(std::string(name).size());
        if (AetLayer_FindMarker(&layer, markers[m].id) == nullptr) sum += 1.0f;
    }
    sum += WalkTransform(layer.transform.get());
    // The type decides what the layer's source is, so the video and composition getters are called
    // only for their own type.
    if (layer.type == kAetLayerVideo) {
        if (const AetVideo* video = AetLayer_GetVideo(&layer)) {
            sum += video->sourceRate + video->width + video->height;
            const AetVideoSource* sources = video->sources.get();
            for (uint32_t s = 0; s < video->sourceCount; ++s) sum += static_cast<float>(sources[s].spriteId & 0xFF);
        }
    } else if (layer.type == kAetLayerComposition) {
        if (const AetComposition* composition = AetLayer_GetComposition(&layer)) sum += static_cast<float>(composition->layerCount);
    }
    if (AetScene_FindLayer(scene, layer.id) == nullptr) sum += 1.0f;
    return sum;
}

float WalkScene(const AetScene* scene) {
    float sum = scene->startFrame + scene->endFrame + scene->frameRate + static_cast<float>(scene->width);
    // The curve block is optional; when present it is read as exactly 13 curves, and the one on
    // each layer below as 4.
    if (const AetCurve* curves = scene->curves.get()) {
        for (uint32_t i = 0; i < 13; ++i) sum += EvaluateCurve(curves[i]);
    }
    const AetComposition* compositions = scene->compositions.get();
    for (uint32_t c = 0; c < scene->compositionCount; ++c) {
        const AetLayer* layers = compositions[c].layers.get();
        for (uint32_t l = 0; l < compositions[c].layerCount; ++l) {
            sum += WalkLayer(scene, layers[l]);
            if (const AetCurve* curves = layers[l].curves.get()) {
                for (uint32_t i = 0; i < 4; ++i) sum += EvaluateCurve(curves[i]);
            }
        }
    }
    // Videos are walked again from the scene's own list, which also reaches those that no layer
    // uses.
    const AetVideo* videos = scene->videos.get();
    for (uint32_t v = 0; v < scene->videoCount; ++v) {
        const AetVideoSource* sources = videos[v].sources.get();
        for (uint32_t s = 0; s < videos[v].sourceCount; ++s) sum += static_cast<float>(sources[s].spriteId & 0xFF);
    }
    if (const AetComposition* root = AetScene_GetRootComposition(scene)) sum += static_cast<float>(root->layerCount);
    return sum;
}

void RunImage(const uint8_t* data, size_t size) {
    FuzzArenaCopy image(data, size, 4);
    if (!image.ok() || size == 0) return;
    // Relocation has to succeed before any pointer in the image is followed. A refused image ends
    // the run here.
    if (!AetImage_Relocate(image.data(), size, "FUZZ")) return;
    uint32_t count, table;
    // The image begins with the scene count in bytes 0 to 3 and the scene table's position in
    // bytes 4 to 7. Both are read after relocation, because the table position is then used as an
    // arena offset.
    std::memcpy(&count, image.data(), 4);
    std::memcpy(&table, image.data() + 4, 4);
    const auto* entries = static_cast<const Ptr32<AetScene>*>(arena::AtOffset(table));
    // Writing to a volatile keeps the compiler from dropping the walk as unused work.
    volatile float sink = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (const AetScene* scene = entries[i].get()) sink = sink + WalkScene(scene);
    }
}

// The lookup functions take no database argument, so the input is parsed into the shared database
// and cleared from it at the end.
void RunDatabase(const uint8_t* data, size_t size) {
    a2d::AetDatabase& database = a2d::GetDatabase();
    if (!database.Parse(data, size)) return;
    volatile uint32_t sink = 0;
    for (const a2d::AetSetRecord& record : database.ById()) {
        const uint32_t setId = record.key;
        sink = sink + static_cast<uint32_t>(a2d::GetSetOrdinal(setId)) + a2d::GetSceneCount(setId);
        if (const char* name = a2d::GetSetName(setId)) sink = sink + static_cast<uint32_t>(std::string(name).size());
        if (const char* file = a2d::GetSetFileName(setId)) sink = sink + static_cast<uint32_t>(std::string(file).size());
        sink = sink + static_cast<uint32_t>(a2d::GetSetValue(setId));
        for (const a2d::AetSceneEntry& scene : record.info.scenes) {
            // The packed id holds the low 12 bits of the set id above the low 16 bits of the scene
            // id: set 1, scene 7 gives 0x10007. Larger ids lose their high bits, so set 0x1001
            // packs like set 1 and the lookup may find another scene or none.
            const int32_t sceneId = static_cast<int32_t>(((setId & 0xFFFu) << 16) | (scene.key & 0xFFFFu));
            const int32_t internal = a2d::ResolveSceneId(sceneId);
            // The result of the resolve is passed on unchecked, so the value for an unknown scene
            // is tried in the reverse lookup and the name lookup as well.
            sink = sink + static_cast<uint32_t>(internal) + static_cast<uint32_t>(a2d::ToSceneId(internal));
            if (const char* name = a2d::GetSceneName(sceneId)) sink = sink + static_cast<uint32_t>(std::string(name).size());
            if (const char* name = a2d::GetSceneNameByInternalId(internal)) sink = sink + static_cast<uint32_t>(std::string(name).size());
            // This lookup takes the full, unpacked ids, unlike the calls above.
            if (database.FindScene(setId, scene.key) == nullptr) sink = sink + 1;
        }
    }
    for (uint32_t ordinal = 0; ordinal < database.ByOrdinal().size(); ++ordinal) {
        sink = sink + static_cast<uint32_t>(a2d::GetSetIdByOrdinal(ordinal)) + a2d::GetSceneCountByOrdinal(ordinal);
        if (const char* name = a2d::GetSetNameByOrdinal(ordinal)) sink = sink + static_cast<uint32_t>(std::string(name).size());
        if (const char* file = a2d::GetSetFileNameByOrdinal(ordinal)) sink = sink + static_cast<uint32_t>(std::string(file).size());
        sink = sink + static_cast<uint32_t>(a2d::GetSetValueByOrdinal(ordinal));
    }
    database.Clear();
}

void Run(const uint8_t* data, size_t size) {
    // The static initialiser silences the engine once, on the first input; the comma expression
    // only supplies a value to store.
    static const bool quiet = (FuzzQuietEngineOutput(), true);
    (void)quiet;
    // The image is relocated in an arena copy, so the database reader still gets the input's
    // original bytes.
    RunImage(data, size);
    RunDatabase(data, size);
}

}  // namespace fuzz_aet_database

VO_FUZZ_TARGET(aet_database)
