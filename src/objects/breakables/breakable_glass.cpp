/*
 * Builds a fixed pane from a collision file and swaps its model once. The variant number picks the
 * file and both models; the constructor loads the mesh into a compound shape before building the
 * body from it. Each hit plays a sound, then player shots count down to the cracked model while
 * other kinds go through the common shot handling.
 */
#include "objects/breakables/breakable_glass.h"

#include "framework/base/vo_debug.h"
#include "objects/object_helpers.h"
#include "objects/object_play_log.h"
#include "physics/collision_shape.h"
#include "physics/polygons_shape.h"
#include "player/shot_hit_info.h"

namespace {

constexpr int32_t kGlassBank = 45;
constexpr int32_t kVariantCount = 9;
// The polygon groups of the pane.
constexpr uint32_t kGlassAttributeMask = 48;
constexpr uint32_t kGlassMask = 0x15808000u;
constexpr int32_t kGlassObstacleKind = 13;
constexpr float kGlassPush = 200.0f;
constexpr int32_t kGlassHitEffect = 28;
constexpr float kGlassHitVolume = 1.4f;
constexpr int32_t kGlassHitCues[4] = {breakables::SoundCue(8, 20), breakables::SoundCue(8, 21),
                                      breakables::SoundCue(8, 22), breakables::SoundCue(8, 23)};

// Any variant outside 1 to 9 counts as 1, so letter and models stay in step for a wrong number.
int32_t InRange(int32_t variant) {
    return variant >= 1 && variant <= kVariantCount ? variant : 1;
}

}  // namespace

char BreakableGlass::LetterOf(int32_t variant) {
    return static_cast<char>('A' + InRange(variant) - 1);
}

int32_t BreakableGlass::IntactModelOf(int32_t variant) {
    // Variants 1 to 9 give models 9 to 17; the cracked models are 0 to 8, in the same order.
    return 8 + InRange(variant);
}

int32_t BreakableGlass::CrackedModelOf(int32_t variant) {
    return InRange(variant) - 1;
}

std::string BreakableGlass::CollisionFileOf(int32_t variant) {
    return std::string("fs/collision/ZEZ2_O_O_St1_YM_WindowGlass_") + LetterOf(variant) + ".col";
}

BreakableGlass::BreakableGlass(int32_t id, const D3DXMATRIX& placement, int32_t variant)
    : BreakableObjSimpleBase(id), m_Compound(new CompoundShape()), m_Variant(variant) {
    // Must precede BuildProp, which hands the compound to the new body; it reads m_Compound and
    // m_Variant, set in the initialiser list.
    LoadCollision();
    BreakablePropDesc desc;
    desc.typeName = "BreakableGlass";
    desc.compound = m_Compound;
    desc.group = breakables::kStaticObstacleGroup;
    desc.mask = kGlassMask;
    desc.obstacleKind = kGlassObstacleKind;
    desc.bank = kGlassBank;
    desc.model = IntactModelOf(variant);
    BuildProp(desc, placement, HitListener(this, &BreakableGlass::OnHit));
    SetWaveDamageEnabled(0);
}

BreakableGlass::~BreakableGlass() {
    GrabablePtr_Reset(&m_Compound);
}

void BreakableGlass::LoadCollision() {
    const std::string path = CollisionFileOf(m_Variant);
    auto* pane = new PolygonsShape(path.c_str(), kGlassAttributeMask);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // A pane without a kept group is refused: the glass stands but cannot be hit.
    if (!m_Compound->AddChild(pane, identity)) {
        VoPrintf("[Breakable] %d: glass collision \"%s\" has no pane\n", GetId(), path.c_str());
    }
    pane->Release();  // the compound holds what it keeps
}

void BreakableGlass::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    PlaySoundRandomOf4(kGlassHitCues, kGlassHitVolume);
    if (kind != RAYCAST_TYPE_PLAYER || data == nullptr) {
        // The mark, and for a partner cannon the common damage, pay and drop.
        HandleShot(kind, contact, data, BreakableShotReaction{});
        // HandleShot has placed the mark already; going on would place a second one.
        return;
    }
    PlaceShotMark(kind, contact);
    const auto& shot = *static_cast<const ShotHitInfo*>(data);
    BreakableShotReaction push;
    push.impulse = kGlassPush;
    PushBody(shot, contact, push);
    // The count starts at 5 and goes on below zero: the fifth hit brings it to 0 and swaps the
    // model, and m_Intact keeps later hits from swapping again.
    --m_HitsLeft;
    if (m_HitsLeft < 1 && m_Intact != 0) {
        SwapEntityOnNewNode(kGlassBank, CrackedModelOf(m_Variant));
        m_Intact = 0;
        ObjectPlayLog_Prop(GetId(), GetTypeName(), "cracked");
    }
    SpawnHitEffect(kGlassHitEffect, HitEffectMatrix(contact));
}
