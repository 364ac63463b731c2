/*
 * Answers lookups by scene, layer and marker id from the relocated records. What isn't found comes
 * back as 0, null or an untouched list, except that the frame range queries fall back to the scene
 * when the layer is unknown. Names are returned as pointers into the records, so they are valid
 * only as long as those stay in place.
 */
#include "ui2d/anim/aet_database.h"

namespace a2d {

namespace {
// An unknown scene needs no check here because AetScene_FindLayer answers null for a null scene.
const AetLayer* AetQueryLayer(int32_t sceneId, int32_t layerId) {
    return AetScene_FindLayer(GetScene(sceneId), static_cast<uint32_t>(layerId));
}
}  // namespace

float GetSceneFirstFrame(int32_t sceneId, int32_t layerId) {
    const AetScene* scene = GetScene(sceneId);
    if (scene == nullptr) return 0.0f;
    const AetLayer* layer = AetScene_FindLayer(scene, static_cast<uint32_t>(layerId));
    return layer != nullptr ? layer->startFrame : scene->startFrame;
}

// The stored end is exclusive, so an end of 60 gives 59 as the last frame.
float GetSceneLastFrame(int32_t sceneId, int32_t layerId) {
    const AetScene* scene = GetScene(sceneId);
    if (scene == nullptr) return 0.0f;
    const AetLayer* layer = AetScene_FindLayer(scene, static_cast<uint32_t>(layerId));
    return (layer != nullptr ? layer->endFrame : scene->endFrame) - 1.0f;
}

// Appends without clearing the list; an id carried by two layers is added twice.
void CollectLayerIds(int32_t sceneId, std::vector<uint32_t>* ids) {
    const AetScene* scene = GetScene(sceneId);
    if (scene == nullptr) return;
    const AetComposition* compositions = scene->compositions.get();
    for (uint32_t c = 0; c < scene->compositionCount; ++c) {
        const AetLayer* layers = compositions[c].layers.get();
        for (uint32_t l = 0; l < compositions[c].layerCount; ++l) ids->push_back(layers[l].id);
    }
}

const char* GetLayerName(int32_t sceneId, int32_t layerId) {
    const AetLayer* layer = AetQueryLayer(sceneId, layerId);
    return layer != nullptr ? layer->name.get() : nullptr;
}

// A result of 0 can mean a marker at frame 0 or no marker at all.
float GetMarkerFrame(int32_t sceneId, int32_t layerId, int32_t markerId) {
    const AetMarker* marker = AetLayer_FindMarker(AetQueryLayer(sceneId, layerId), static_cast<uint32_t>(markerId));
    return marker != nullptr ? marker->frame : 0.0f;
}

void CollectMarkerIds(int32_t sceneId, int32_t layerId, std::vector<uint32_t>* ids) {
    const AetLayer* layer = AetQueryLayer(sceneId, layerId);
    if (layer == nullptr) return;
    const AetMarker* markers = layer->markers.get();
    for (uint32_t m = 0; m < layer->markerCount; ++m) ids->push_back(markers[m].id);
}

const char* GetMarkerName(int32_t sceneId, int32_t layerId, int32_t markerId) {
    const AetMarker* marker = AetLayer_FindMarker(AetQueryLayer(sceneId, layerId), static_cast<uint32_t>(markerId));
    return marker != nullptr ? marker->name.get() : nullptr;
}

}  // namespace a2d
