/*
 * Places AET layers on the 2D layout, either for an entity's one layer or for a layer met while
 * drawing a composition. ComputeLayerMatrix first updates the matrix in place, and the layer's
 * rounded anchor is then carried through the result, so that order matters. DrawLayer passes
 * nested compositions to DrawComposition with their own local frame and collects points in the map
 * behind m_Owner.
 */
#include <algorithm>
#include <cmath>

#include "ui2d/anim/aet_entity.h"

namespace a2d::aet {

namespace {

// The layer's anchor read at its own (local) frame, each coordinate rounded.
ui2d::Vec3 AetLocalAnchor(const AetTransform* t, float local) {
    // floor(x + 0.5) sends halves upward for either sign: 2.5 gives 3 and -2.5 gives -2.
    const float z = t->transform3D ? std::floor(AetCurve_Evaluate(&t->transform3D->anchorZ, local) + 0.5f) : 0.0f;
    return {std::floor(AetCurve_Evaluate(&t->anchorX, local) + 0.5f),
            std::floor(AetCurve_Evaluate(&t->anchorY, local) + 0.5f), z};
}

// With start 10, rate 2 and offset 5, frame 13 maps to (13 - 10) * 2 + 5 = 11.
float AetLocalFrame(const AetLayer* layer, float frame) {
    return (frame - layer->startFrame) * layer->rate + layer->offsetFrame;
}

}  // namespace

void Entity::GetLayerPlacement(AetPlacement* out) {
    if (m_Layer == nullptr || out == nullptr) return;
    ui2d::Mat4 m = EntityMatrix();
    ui2d::Vec3 point{};
    ComputeLayerMatrix(m_Layer, &m, &point, m_Frame, m_Flip);
    const AetTransform* t = m_Layer->transform.get();
    out->matrix = m;
    out->anchor = t != nullptr ? ui2d::TransformPoint(m, AetLocalAnchor(t, AetLocalFrame(m_Layer, m_Frame)))
                               : ui2d::TransformPoint(m, ui2d::Vec3{});
    const AetVideo* video = m_Layer->type == kAetLayerVideo ? AetLayer_GetVideo(m_Layer) : nullptr;
    if (video != nullptr) {
        out->width = video->width, out->height = video->height;
    } else {
        // Layers without a video take the scene's size.
        out->width = static_cast<float>(m_Scene->width), out->height = static_cast<float>(m_Scene->height);
    }
    const float opacity = t != nullptr ? std::clamp(AetCurve_Evaluate(&t->opacity, m_Frame), 0.0f, 1.0f) : 0.0f;
    out->opacity = opacity * m_Colour[3];
    out->layout = m_SceneLayout;
}

void Layout::DrawLayer(const AetLayer* layer, ui2d::Mat4 matrix, float frame, float opacity, const float flip[2]) {
    // The end frame is exclusive: a layer from 10 to 20 draws at 10 but not at 20.
    if (frame < layer->startFrame || frame >= layer->endFrame || layer->type == kAetLayerAudio) return;
    const AetTransform* t = layer->transform.get();
    if ((layer->flags & kAetLayerVisible) == 0 || t == nullptr) return;
    ui2d::Vec3 point{};
    ComputeLayerMatrix(layer, &matrix, &point, frame, flip);
    const float o = std::clamp(AetCurve_Evaluate(&t->opacity, frame), 0.0f, 1.0f) * opacity;
    const float local = AetLocalFrame(layer, frame);
    if (layer->type == kAetLayerComposition) {
        DrawComposition(AetLayer_GetComposition(layer), matrix, local, o, flip);
        return;
    }
    const AetVideo* video = layer->type == kAetLayerVideo ? AetLayer_GetVideo(layer) : nullptr;
    // Only a video without sources yields a point; one with sources adds nothing here.
    if (video == nullptr || video->sourceCount != 0 || m_Owner == nullptr) return;
    AetLayoutPoint point3{};
    point3.matrix = matrix;
    point3.anchor = ui2d::TransformPoint(matrix, AetLocalAnchor(t, local));
    std::copy(video->colour, video->colour + 3, point3.colour);
    point3.opacity = o;
    m_Owner->emplace(layer->id, point3);  // a layer id already present keeps its first point
}

}  // namespace a2d::aet
