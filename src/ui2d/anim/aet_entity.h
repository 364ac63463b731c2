// A 2D animation entity plays one scene (or one layer of it) and turns its visible sprite layers
// into sprite draws each frame; a Layout walks the same tree but records where the placeholder
// layers lie instead of drawing.
#pragma once

#include <cstdint>
#include <map>

#include "ui2d/anim/aet_format.h"
#include "ui2d/math/matrix.h"

struct SpriteParam;
namespace spr::Sprite {
class Entity;
}

// The low 16 bits are run-time state. Entity's constructor strips them from the caller's flags, so
// they change only after creation.
inline constexpr uint32_t kA2dEnded = 0x1;
inline constexpr uint32_t kA2dReverse = 0x2;
inline constexpr uint32_t kA2dPaused = 0x4;
inline constexpr uint32_t kA2dHidden = 0x8;
// Flags from bit 16 up are options that the caller passes in AetEntityParam. Looping is tested
// before kA2dStopAtEnd and wins when both are set.
inline constexpr uint32_t kA2dLoop = 0x10000;
inline constexpr uint32_t kA2dStopAtEnd = 0x20000;
inline constexpr uint32_t kA2dFlipX = 0x40000;
inline constexpr uint32_t kA2dFlipY = 0x80000;
inline constexpr uint32_t kA2dCentrePivot = 0x100000;

// Start values that Entity's constructor copies. An id of -1 or a negative frame means not given;
// without a layer id the whole scene is played.
struct AetEntityParam {
    AetEntityParam() = default;
    AetEntityParam(int32_t scene, int32_t layer, uint32_t entityFlags, int32_t queuePriority)
        : sceneId(scene), layerId(layer), flags(entityFlags), priority(queuePriority) {}
    AetEntityParam(int32_t scene, int32_t layer, int32_t startMarkerId, int32_t endMarkerId, uint32_t entityFlags,
                   int32_t queuePriority)
        : sceneId(scene), layerId(layer), startMarker(startMarkerId), endMarker(endMarkerId), flags(entityFlags),
          priority(queuePriority) {}
    // The overloads that end in a Vec3, a Vec4 or both add the position, the colour or both, and
    // leave the rest to the shorter constructor.
    AetEntityParam(int32_t scene, int32_t layer, int32_t startMarkerId, int32_t endMarkerId, uint32_t entityFlags,
                   int32_t queuePriority, const ui2d::Vec3& at)
        : AetEntityParam(scene, layer, startMarkerId, endMarkerId, entityFlags, queuePriority) {
        position = at;
    }
    AetEntityParam(int32_t scene, int32_t layer, int32_t startMarkerId, int32_t endMarkerId, uint32_t entityFlags,
                   int32_t queuePriority, const ui2d::Vec4& rgba)
        : AetEntityParam(scene, layer, startMarkerId, endMarkerId, entityFlags, queuePriority) {
        SetColour(rgba);
    }
    AetEntityParam(int32_t scene, int32_t layer, int32_t startMarkerId, int32_t endMarkerId, uint32_t entityFlags,
                   int32_t queuePriority, const ui2d::Vec3& at, const ui2d::Vec4& rgba)
        : AetEntityParam(scene, layer, startMarkerId, endMarkerId, entityFlags, queuePriority, at) {
        SetColour(rgba);
    }
    void SetColour(const ui2d::Vec4& rgba) { colour[0] = rgba.x, colour[1] = rgba.y, colour[2] = rgba.z, colour[3] = rgba.w; }

    uint32_t handle = 0;
    int32_t sceneId = -1;
    int32_t layerId = -1;
    // Marker ids are looked up in the chosen layer only. An id that is not found leaves the
    // layer's own bound in place.
    int32_t startMarker = -1;
    int32_t endMarker = -1;
    // A value of 0 or more overrides the marker. A start above the end plays the range backwards.
    float startFrame = -1.0f;
    float endFrame = -1.0f;
    uint32_t flags = 0;
    // Queue layer handed to the sprite manager; it has nothing to do with layerId, which picks a
    // layer of the scene.
    int32_t layer = 0;
    int32_t layerOffset = 0;
    int32_t priority = 6;
    // The layout in which position is given; EntityMatrix converts it to the scene's own layout.
    int32_t positionLayout = 13;
    ui2d::Vec3 position{};
    ui2d::Vec3 rotation{};
    ui2d::Vec3 scale{1.0f, 1.0f, 1.0f};
    // Not used for a scene when kA2dCentrePivot is set.
    ui2d::Vec3 pivot{};
    float speed = 1.0f;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Maps a sprite id of the scene to its replacement. Ids that are absent or mapped to -1 stay
    // as they are.
    std::map<int32_t, int32_t> spriteMap;
};

struct AetPlacement {
    ui2d::Mat4 matrix;
    ui2d::Vec3 anchor;
    uint32_t unwritten;
    float width;
    float height;
    float opacity;
    int32_t layout;
};

struct AetLayoutPoint {
    ui2d::Mat4 matrix;
    ui2d::Vec3 anchor;
    uint8_t colour[3];
    uint32_t unused[2];
    float opacity;
};

using AetLayoutMap = std::map<uint32_t, AetLayoutPoint>;

namespace a2d {

class Interface {
public:
    virtual ~Interface() = default;
    virtual void Step() = 0;
    virtual void Draw() = 0;
    // True when the frame ran past the end without loop or stop-at-end.
    virtual bool Update() = 0;
};

namespace aet {

// Keeps plain pointers into the loaded set and takes no reference on it, so the owner has to keep
// the set loaded for as long as the entity lives. If the scene is not available at construction,
// the entity stays inert: Update returns false, and Step and Draw do nothing.
class Entity : public Interface {
public:
    explicit Entity(const AetEntityParam& param);
    ~Entity() override;
    // Copying is ruled out because both copies would delete the same pending mask.
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    void Step() override;
    void Draw() override;
    bool Update() override;
    virtual void DrawComposition(const AetComposition* composition, const ui2d::Mat4& matrix, float frame,
                                 float opacity, const float flip[2]);
    virtual void StepComposition(const AetComposition* composition, float frame);
    virtual void DrawLayer(const AetLayer* layer, ui2d::Mat4 matrix, float frame, float opacity, const float flip[2]);
    virtual void StepLayer(const AetLayer* layer, float frame);
    virtual void DrawVideo(const AetLayer* layer, const ui2d::Mat4& matrix, float local, float opacity);
    virtual void DrawSource(const AetLayer* layer, const ui2d::Mat4& matrix, int64_t index, float opacity);
    virtual void ComputeLayerMatrix(const AetLayer* layer, ui2d::Mat4* matrix, ui2d::Vec3* point, float frame,
                                    const float flip[2]);
    virtual bool IsPaused() const { return (m_Flags & kA2dPaused) != 0; }
    virtual bool IsHidden() const { return (m_Flags & kA2dHidden) != 0; }
    virtual bool IsEnded() const { return (m_Flags & kA2dEnded) != 0; }
    virtual bool IsLoop() const { return (m_Flags & kA2dLoop) != 0; }
    virtual void SetPause(bool on) { SetFlag(kA2dPaused, on); }
    virtual void SetHidden(bool on) { SetFlag(kA2dHidden, on); }
    virtual void SetLoop(bool on) { SetFlag(kA2dLoop, on); }
    virtual void SetRangeByMarkers(int32_t startMarker, int32_t endMarker);
    // The pointer getters expose the live fields, so a write through them acts at once. A bound
    // written this way is not put in order, unlike one set with SetEndFrame.
    virtual float* GetPosition() { return &m_Position.x; }
    virtual float* GetScale() { return &m_Scale.x; }
    virtual float* GetRotation() { return &m_Rotation.x; }
    virtual float* GetColor() { return m_Colour; }
    virtual float* GetSpeed() { return &m_Speed; }
    virtual float* GetFrame() { return &m_Frame; }
    virtual float* GetStartFrame() { return &m_StartFrame; }
    virtual float* GetEndFrame() { return &m_EndFrame; }
    virtual void SetPosition(const float* xyz) { m_Position = {xyz[0], xyz[1], xyz[2]}; }
    virtual void SetScale(const float* xyz) { m_Scale = {xyz[0], xyz[1], xyz[2]}; }
    virtual void SetRotation(const float* xyz) { m_Rotation = {xyz[0], xyz[1], xyz[2]}; }
    virtual void SetColor(const float* rgba);
    virtual void SetSpeed(const float* speed) { m_Speed = *speed; }
    // Sets the frame without a range check; the next Update that is not paused applies the end
    // rules to it.
    virtual void SetFrame(const float* frame) { m_Frame = *frame; }
    // Leaves the order of the bounds and kA2dReverse alone, unlike SetEndFrame, which calls
    // OrderRange.
    virtual void SetStartFrame(const float* frame) { m_StartFrame = *frame; }
    virtual void SetPriority(int32_t priority) { m_Priority = priority; }
    virtual int32_t GetPriority() const { return m_Priority; }
    virtual void PlayToMarker(int32_t markerId);
    virtual AetMarker* FindMarker(int32_t markerId) const;
    virtual void SetEndFrame(const float* frame);
    virtual void PlayTo(const float* frame);
    virtual bool IsReverse() const { return (m_Flags & kA2dReverse) != 0; }
    virtual bool GetPauseFlag() const { return IsPaused(); }
    // Replaces the whole map instead of merging; sprites that are already queued keep their ids.
    virtual void SetSpriteMap(const std::map<int32_t, int32_t>& map) { m_SpriteMap = map; }
    virtual void Rewind();
    virtual void GetLayerPlacement(AetPlacement* out);
    virtual void EmptyHook(uint32_t) {}
    // A further factor on the step in Update, multiplied with m_Speed, which a subclass can
    // override.
    virtual float GetTimeScale() const { return 1.0f; }

    const AetScene* GetScene() const { return m_Scene; }
    const AetLayer* GetLayer() const { return m_Layer; }
    uint32_t GetFlags() const { return m_Flags; }
    int32_t GetSceneLayout() const { return m_SceneLayout; }
    const spr::Sprite::Entity* GetPendingMask() const { return m_PendingMask; }

protected:
    // Draw's screen matrix: position converted to the scene layout, rotations, flips and pivot.
    ui2d::Mat4 EntityMatrix() const;
    void OrderRange();
    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }

    AetScene* m_Scene = nullptr;
    AetComposition* m_Root = nullptr;
    // Null means that the whole scene is played from m_Root.
    AetLayer* m_Layer = nullptr;
    // Lower bound of the range once OrderRange has run, in reverse play too; the direction is kept
    // in kA2dReverse.
    float m_StartFrame = 0.0f;
    float m_EndFrame = 0.0f;
    uint32_t m_Flags = 0;
    int32_t m_QueueLayer = 0;
    int32_t m_LayerOffset = 0;
    int32_t m_Priority = 6;
    int32_t m_PositionLayout = 13;
    ui2d::Vec3 m_Position{};
    ui2d::Vec3 m_Rotation{};
    ui2d::Vec3 m_Scale{1.0f, 1.0f, 1.0f};
    ui2d::Vec3 m_Pivot{};
    float m_Speed = 1.0f;
    float m_Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Counted on the scene's time line, also when a single layer is played; DrawLayer works out
    // the layer's local time from it.
    float m_Frame = 0.0f;
    // Layout that matches the scene's size. Positions are converted into it and sprites are queued
    // with it.
    int32_t m_SceneLayout = 13;
    // Worked out from the flip flags in the constructor, -1 for a mirrored axis. Changing those
    // flags later does not update it.
    float m_Flip[2] = {1.0f, 1.0f};
    // The mode of the layer that made m_PendingMask, which means something only while that mask is
    // pending.
    int32_t m_MaskMode = 0;
    // Owned here from its creation in DrawSource until a queued sprite takes it over; the
    // destructor deletes one that was never taken.
    spr::Sprite::Entity* m_PendingMask = nullptr;
    std::map<int32_t, int32_t> m_SpriteMap;
};

// Records the placeholder layers' points in its owner's map (the first point per layer id).
class Layout : public Entity {
public:
    // The map is borrowed: the Layout does not delete it, so it has to outlive any use of the
    // Layout.
    Layout(const AetEntityParam& param, AetLayoutMap* owner) : Entity(param), m_Owner(owner) {}
    ~Layout() override = default;

    void DrawLayer(const AetLayer* layer, ui2d::Mat4 matrix, float frame, float opacity, const float flip[2]) override;
    // Left empty so that Step goes no deeper than the first layers it meets.
    void StepLayer(const AetLayer*, float) override {}

private:
    AetLayoutMap* m_Owner;
};

}  // namespace aet
}  // namespace a2d
