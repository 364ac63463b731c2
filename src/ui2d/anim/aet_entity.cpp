/*
 * Plays one animation scene, or a single layer of it, and queues a sprite for each picture shown
 * at the current frame. Update moves the frame within the range, and Draw builds the entity's
 * matrix and walks the layer tree down from the root composition or the chosen layer. On the way
 * down each level turns the frame into its own local time and multiplies in its matrix and
 * opacity, until DrawVideo picks the sources and DrawSource fills the sprite. A mask sprite is
 * held in the entity between two DrawSource calls, so the order of the walk matters.
 */
#include "ui2d/anim/aet_entity.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "game/screen_layout.h"
#include "ui2d/anim/aet_colour_byte.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/sprite/spr_draw_queue.h"

namespace a2d::aet {

namespace {

constexpr float kAetDegToRad = 0.017453292f;
constexpr float kAetMinAngle = 1e-6f;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float AetRound(float v) {
    return std::floor(v + 0.5f);
}

// Finds the screen layout whose size equals the scene's exactly; the first match wins. Without a
// scene or a match the result is 13, the same default the position layout has.
int32_t AetSceneLayout(const AetScene* scene) {
    if (scene == nullptr) return 13;
    for (int32_t i = 0; i < SCREEN_LAYOUT_COUNT; ++i) {
        ScreenLayout layout;
        layout.Set(i);
        if (static_cast<uint32_t>(layout.width) == scene->width && static_cast<uint32_t>(layout.height) == scene->height) {
            return i;
        }
    }
    return 13;
}

void AetRotateIf(ui2d::Mat4* m, void (*rotate)(ui2d::Mat4*, float), float angle) {
    if (std::fabs(angle) > kAetMinAngle) rotate(m, angle);
}

}  // namespace

// The frame range is settled in steps, each overriding the one before: layer or scene bounds, then
// markers, then explicit frames. Virtual calls made in here reach Entity's own versions, even when
// a subclass is being built.
Entity::Entity(const AetEntityParam& p) {
    m_Scene = a2d::GetScene(p.sceneId);
    m_Root = AetScene_GetRootComposition(m_Scene);
    m_Layer = p.layerId == -1 ? nullptr : AetScene_FindLayer(m_Scene, static_cast<uint32_t>(p.layerId));
    // Keeps only the option bits. The low 16 bits hold run-time state, so a caller cannot create
    // an entity that is already paused, hidden or ended.
    m_Flags = p.flags & 0xFFFF0000u;
    m_QueueLayer = p.layer;
    m_LayerOffset = p.layerOffset;
    m_Priority = p.priority;
    m_PositionLayout = p.positionLayout;
    m_Position = p.position;
    m_Rotation = p.rotation;
    m_Scale = p.scale;
    m_Pivot = p.pivot;
    m_Speed = p.speed;
    std::copy(p.colour, p.colour + 4, m_Colour);
    m_SpriteMap = p.spriteMap;
    if (m_Layer != nullptr) {
        m_StartFrame = m_Layer->startFrame;
        // DrawLayer treats endFrame as exclusive, so the range stops one frame earlier: a layer
        // from 0 to 60 plays 0 to 59 and still shows its last frame.
        m_EndFrame = m_Layer->endFrame - 1.0f;
    } else if (m_Scene != nullptr) {
        m_StartFrame = m_Scene->startFrame;
        m_EndFrame = m_Scene->endFrame - 1.0f;
    }
    m_SceneLayout = AetSceneLayout(m_Scene);
    m_Flip[0] = (m_Flags & kA2dFlipX) != 0 ? -1.0f : 1.0f;
    m_Flip[1] = (m_Flags & kA2dFlipY) != 0 ? -1.0f : 1.0f;
    if (m_Layer != nullptr) {
        if (const AetMarker* start = FindMarker(p.startMarker)) m_StartFrame = start->frame;
        if (const AetMarker* end = FindMarker(p.endMarker)) m_EndFrame = end->frame;
    }
    // Negative means not given, so frame 0 can be asked for explicitly.
    if (p.startFrame >= 0.0f) m_StartFrame = p.startFrame;
    if (p.endFrame >= 0.0f) m_EndFrame = p.endFrame;
    OrderRange();
    // Reverse play begins at the upper bound: a start of 40 and an end of 10 are stored as 10 to
    // 40 with the reverse flag, and the first frame is 40.
    m_Frame = IsReverse() ? m_EndFrame : m_StartFrame;
}

Entity::~Entity() {
    // A mask that no later sprite layer took is still ours.
    delete m_PendingMask;
}

// Keeps m_StartFrame at or below m_EndFrame, which the end tests in Update depend on, and moves
// the direction into kA2dReverse. Equal bounds count as forward.
void Entity::OrderRange() {
    if (m_StartFrame > m_EndFrame) {
        m_Flags |= kA2dReverse;
        std::swap(m_StartFrame, m_EndFrame);
    } else {
        m_Flags &= ~kA2dReverse;
    }
}

bool Entity::Update() {
    if (m_Scene == nullptr || IsPaused()) return false;
    // Scales the step by the scene's rate relative to 60: for a delta of 1 at normal speed, a
    // scene of 30 frames per second advances by 0.5.
    float step = FrameTimer_GetDeltaNOGS() * (m_Scene->frameRate / 60.0f) * (GetTimeScale() * m_Speed);
    if (IsReverse()) step = -step;
    m_Frame += step;
    if (!IsReverse() && m_Frame > m_EndFrame) {
        if (IsLoop()) {
            // The overshoot is dropped: in a range of 0 to 59, frame 59.5 goes back to exactly 0.
            m_Frame = m_StartFrame;
        } else if ((m_Flags & kA2dStopAtEnd) != 0) {
            m_Frame = m_EndFrame;
            // Further updates are clamped again and the flag stays set until Rewind clears it.
            m_Flags |= kA2dEnded;
        } else {
            return true;
        }
    }
    if (IsReverse() && m_Frame < m_StartFrame) {
        if (IsLoop()) {
            m_Frame = m_EndFrame;
        } else if ((m_Flags & kA2dStopAtEnd) != 0) {
            m_Frame = m_StartFrame;
            m_Flags |= kA2dEnded;
        } else {
            return true;
        }
    }
    return false;
}

ui2d::Mat4 Entity::EntityMatrix() const {
    LayoutPoint converted{};
    // Only x and y go through the layout conversion; z is used as given.
    ConvertLayoutPosition(&converted, m_SceneLayout, LayoutPoint{m_Position.x, m_Position.y}, m_PositionLayout);
    ui2d::Vec3 pivot = m_Pivot;
    if ((m_Flags & kA2dCentrePivot) != 0 && m_Scene != nullptr) {
        // Replaces the caller's pivot: a scene of 1280 by 720 turns and scales about (640, 360,
        // 0).
        pivot = {static_cast<float>(m_Scene->width) * 0.5f, static_cast<float>(m_Scene->height) * 0.5f, 0.0f};
    }
    ui2d::Mat4 m = ui2d::Mat4::Identity();
    ui2d::Translate(&m, ui2d::Vec3{converted.x, converted.y, m_Position.z});
    AetRotateIf(&m, ui2d::RotateX, m_Rotation.x);
    AetRotateIf(&m, ui2d::RotateY, m_Rotation.y);
    // Mirroring one axis reverses the sense of the turn, so the angle changes sign with one flip
    // and keeps it with both.
    AetRotateIf(&m, ui2d::RotateZ, m_Flip[0] * m_Rotation.z * m_Flip[1]);
    ui2d::Scale(&m, ui2d::Vec3{m_Scale.x * m_Flip[0], m_Scale.y * m_Flip[1], m_Scale.z});
    ui2d::Translate(&m, ui2d::Vec3{-pivot.x, -pivot.y, -pivot.z});
    return m;
}

void Entity::Draw() {
    if (m_Scene == nullptr || IsHidden()) return;
    const ui2d::Mat4 m = EntityMatrix();
    if (m_Layer != nullptr) DrawLayer(m_Layer, m, m_Frame, m_Colour[3], m_Flip);
    else DrawComposition(m_Root, m, m_Frame, m_Colour[3], m_Flip);
}

void Entity::Step() {
    if (m_Scene == nullptr || IsPaused()) return;
    if (m_Layer != nullptr) StepLayer(m_Layer, m_Frame);
    else StepComposition(m_Root, m_Frame);
}

void Entity::DrawComposition(const AetComposition* composition, const ui2d::Mat4& matrix, float frame, float opacity,
                             const float flip[2]) {
    if (composition == nullptr) return;
    const AetLayer* layers = composition->layers.get();
    // Runs from the last index down to 0, so layer 0 is queued last. A mask therefore has to come
    // from a higher index than the layer that takes it. The loop form also copes with a count of
    // 0.
    for (uint32_t i = composition->layerCount; i-- > 0;) DrawLayer(&layers[i], matrix, frame, opacity, flip);
}

void Entity::StepComposition(const AetComposition* composition, float frame) {
    if (composition == nullptr) return;
    const AetLayer* layers = composition->layers.get();
    for (uint32_t i = composition->layerCount; i-- > 0;) StepLayer(&layers[i], frame);
}

void Entity::StepLayer(const AetLayer* layer, float frame) {
    if (frame < layer->startFrame || frame >= layer->endFrame) return;
    if ((layer->flags & kAetLayerStepped) == 0 || layer->type != kAetLayerComposition) return;
    // Converts to the time of the nested composition: at frame 30, with start 10, rate 2 and
    // offset 5, it is stepped at 45.
    StepComposition(AetLayer_GetComposition(layer), (frame - layer->startFrame) * layer->rate + layer->offsetFrame);
}

// The matrix comes by value, so siblings all start from their composition's matrix. Transform
// curves are read at the composition's frame, while the layer's content gets the local time.
void Entity::DrawLayer(const AetLayer* layer, ui2d::Mat4 matrix, float frame, float opacity, const float flip[2]) {
    if (frame < layer->startFrame || frame >= layer->endFrame || layer->type == kAetLayerAudio) return;
    // An invisible layer is still walked while a mask is pending, since it may be the one that
    // takes the mask.
    if ((layer->flags & kAetLayerVisible) == 0 && m_PendingMask == nullptr) return;
    const AetTransform* transform = layer->transform.get();
    if (transform == nullptr) return;  // nothing places it
    ui2d::Vec3 point{};
    ComputeLayerMatrix(layer, &matrix, &point, frame, flip);
    // The curve is clamped before the parent's opacity is applied: a curve value of 1.4 under a
    // parent at 0.5 gives 0.5.
    const float o = std::clamp(AetCurve_Evaluate(&transform->opacity, frame), 0.0f, 1.0f) * opacity;
    const float local = (frame - layer->startFrame) * layer->rate + layer->offsetFrame;
    if (layer->type == kAetLayerVideo) DrawVideo(layer, matrix, local, o);
    else if (layer->type == kAetLayerComposition) DrawComposition(AetLayer_GetComposition(layer), matrix, local, o, flip);
}

void Entity::ComputeLayerMatrix(const AetLayer* layer, ui2d::Mat4* m, ui2d::Vec3* point, float frame,
                                const float flip[2]) {
    // Parents go into the matrix first, at the same frame, so this layer's values act in the
    // parent's space. The parent's opacity is not carried over.
    if (const AetLayer* parent = layer->parent.get()) ComputeLayerMatrix(parent, m, point, frame, flip);
    const AetTransform* t = layer->transform.get();
    if (t == nullptr) return;
    const float px = AetRound(AetCurve_Evaluate(&t->positionX, frame));
    const float py = AetRound(AetCurve_Evaluate(&t->positionY, frame));
    const float ax = AetRound(AetCurve_Evaluate(&t->anchorX, frame));
    const float ay = AetRound(AetCurve_Evaluate(&t->anchorY, frame));
    const float rotation = AetCurve_Evaluate(&t->rotation, frame) * kAetDegToRad;
    const float sx = AetCurve_Evaluate(&t->scaleX, frame);
    const float sy = AetCurve_Evaluate(&t->scaleY, frame);
    // These values leave the matrix unchanged and stand in for a layer without a 3D transform.
    float pz = 0, az = 0, dx = 0, dy = 0, dz = 0, rx = 0, ry = 0, sz = 1;
    if (const AetTransform3D* t3 = t->transform3D.get()) {
        // Differs from AetRound below zero: -1.2 becomes -0.7 and is cut to 0, where AetRound
        // gives -1.
        pz = std::trunc(AetCurve_Evaluate(&t3->positionZ, frame) + 0.5f);
        az = std::trunc(AetCurve_Evaluate(&t3->anchorZ, frame) + 0.5f);
        dx = AetCurve_Evaluate(&t3->directionX, frame) * kAetDegToRad;
        dy = AetCurve_Evaluate(&t3->directionY, frame) * kAetDegToRad;
        dz = AetCurve_Evaluate(&t3->directionZ, frame) * kAetDegToRad;
        rx = AetCurve_Evaluate(&t3->rotationX, frame) * kAetDegToRad;
        ry = AetCurve_Evaluate(&t3->rotationY, frame) * kAetDegToRad;
        sz = AetCurve_Evaluate(&t3->scaleZ, frame);
    }
    ui2d::Translate(m, ui2d::Vec3{px, py, -pz});
    AetRotateIf(m, ui2d::RotateX, -dx);
    AetRotateIf(m, ui2d::RotateY, -dy);
    AetRotateIf(m, ui2d::RotateZ, flip[0] * dz * flip[1]);
    AetRotateIf(m, ui2d::RotateX, -rx);
    AetRotateIf(m, ui2d::RotateY, -ry);
    AetRotateIf(m, ui2d::RotateZ, flip[0] * rotation * flip[1]);
    ui2d::Scale(m, ui2d::Vec3{sx, sy, sz});
    // The anchor is taken off last, after rotation and scale, so the layer turns and scales about
    // it. The output point then adds the anchor back to the matrix's translation.
    ui2d::Translate(m, ui2d::Vec3{-ax, -ay, -az});
    *point = {m->m[3] + ax, m->m[7] + ay, m->m[11] + az};
}

void Entity::DrawVideo(const AetLayer* layer, const ui2d::Mat4& matrix, float local, float opacity) {
    const AetVideo* video = AetLayer_GetVideo(layer);
    if (video == nullptr || video->sourceCount == 0) return;
    if (video->sourceCount == 1) {
        DrawSource(layer, matrix, 0, opacity);
        return;
    }
    // The small addition keeps rounding errors from picking the source before: 2.99999 becomes
    // 3.00009 and selects index 3.
    double g = static_cast<double>(video->sourceRate * local) + 0.0001;
    // A NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(g)) return;
    // Past two sources beyond either end nothing is drawn; held there, the index fits its type.
    g = std::clamp(g, -2.0, static_cast<double>(video->sourceCount) + 2.0);
    const auto i = static_cast<int64_t>(g);
    if ((layer->flags & kAetLayerBlendSources) == 0) {
        DrawSource(layer, matrix, i, opacity);
        return;
    }
    double m;
    if (video->sourceRate > 1.0f) {
        // Above one source per frame the weight depends on the rate alone: a rate of 2 gives 0.5,
        // so the neighbours are drawn at sin(0.5), about 0.48, and the middle source at cos(0.5),
        // about 0.88.
        m = 1.0 - 1.0 / static_cast<double>(video->sourceRate);
        if (g - 1.0 >= 0.0) DrawSource(layer, matrix, i - 1, static_cast<float>(std::sin(m) * opacity));
    } else {
        // Otherwise the fraction fades to the next source: 2.25 draws index 2 at cos(0.25), about
        // 0.97, and index 3 at sin(0.25), about 0.25.
        m = g - static_cast<double>(i);
    }
    DrawSource(layer, matrix, i, static_cast<float>(std::cos(m) * opacity));
    if (static_cast<double>(video->sourceCount) > g + 1.0) {
        DrawSource(layer, matrix, i + 1, static_cast<float>(std::sin(m) * opacity));
    }
}

// Out-of-range indexes draw nothing, which lets DrawVideo pass neighbours beyond either end.
void Entity::DrawSource(const AetLayer* layer, const ui2d::Mat4& matrix, int64_t index, float opacity) {
    const AetVideo* video = AetLayer_GetVideo(layer);
    const AetTransform* transform = layer->transform.get();
    if (video == nullptr || transform == nullptr || index < 0 || index >= video->sourceCount) return;
    SpriteParam param;
    param.id = video->sources.get()[index].spriteId;
    if (!m_SpriteMap.empty()) {
        auto it = m_SpriteMap.find(static_cast<int32_t>(param.id));
        // A replacement of -1 keeps the sprite named by the scene.
        if (it != m_SpriteMap.end() && it->second != -1) param.id = static_cast<uint32_t>(it->second);
    }
    switch (transform->blendMode) {
        case 5: param.blend = 2; break;
        case 6: param.blend = 3; break;
        case 7: param.blend = 1; break;
        default: break;
    }
    const bool masked = m_PendingMask != nullptr;
    param.word = masked ? 2 : 1;
    param.filter = layer->quality == kAetQualityFiltered ? 1 : 0;
    // Uses the mode saved with the pending mask, not this layer's own: mode 1 is passed as 2 and
    // mode 2 as 3.
    param.maskMode = masked && (m_MaskMode == 1 || m_MaskMode == 2) ? m_MaskMode + 1 : 0;
    if ((m_Flags & kA2dFlipX) != 0) param.flags |= kSprFlipX;
    if ((m_Flags & kA2dFlipY) != 0) param.flags |= kSprFlipY;
    param.matrix = matrix;
    param.colour = {AetColourByte(m_Colour[0]), AetColourByte(m_Colour[1]), AetColourByte(m_Colour[2]),
                    AetColourByte(m_Colour[3] * opacity)};
    param.layout = param.secondLayout = m_SceneLayout;
    param.mask = m_PendingMask;
    const uint8_t maskMode = transform->maskMode;
    if (maskMode != 1 && maskMode != 2) {
        SprMgr_DrawSprite(&param, m_Priority, m_LayerOffset, m_QueueLayer);
        m_PendingMask = nullptr;  // the queued sprite owns it now
    } else if (m_PendingMask == nullptr) {
        // The sprite is kept back as the mask for the next sprite that is queued. While one is
        // pending, a further mask layer adds nothing.
        m_MaskMode = maskMode;
        m_PendingMask = SprMgr_CreateSprite(&param);
    }
}

void Entity::SetColor(const float* rgba) {
    std::copy(rgba, rgba + 4, m_Colour);
}

// Markers belong to a layer, so an entity that plays a whole scene finds none.
AetMarker* Entity::FindMarker(int32_t markerId) const {
    if (markerId == -1 || m_Layer == nullptr) return nullptr;
    return AetLayer_FindMarker(m_Layer, static_cast<uint32_t>(markerId));
}

// A marker that is not found leaves its bound as it was.
void Entity::SetRangeByMarkers(int32_t startMarker, int32_t endMarker) {
    if (const AetMarker* start = FindMarker(startMarker)) m_StartFrame = start->frame;
    if (const AetMarker* end = FindMarker(endMarker)) m_EndFrame = end->frame;
    OrderRange();
}

// Plays on from the current frame, backwards if the marker lies behind it: at frame 30, a marker
// at 10 gives the range 10 to 30 in reverse.
void Entity::PlayToMarker(int32_t markerId) {
    if (const AetMarker* end = FindMarker(markerId)) m_EndFrame = end->frame;
    m_StartFrame = m_Frame;
    OrderRange();
}

void Entity::SetEndFrame(const float* frame) {
    m_EndFrame = *frame;
    OrderRange();
}

void Entity::PlayTo(const float* frame) {
    m_StartFrame = m_Frame;
    m_EndFrame = *frame;
    OrderRange();
}

void Entity::Rewind() {
    m_Flags &= ~kA2dEnded;
    // Forward play starts no earlier than frame 0, even when the range begins below it.
    m_Frame = IsReverse() ? m_EndFrame : std::max(m_StartFrame, 0.0f);
}

}  // namespace a2d::aet
