/*
 * Wraps one effect player that is either lent by the effect unit pool or built here, so callers
 * drive both the same way. The constructor settles which case holds and records it in m_Owned; the
 * later steps test only m_Forester and return when it is null. Drawing and closing share a helper
 * that switches the render channel around the call.
 */
#include "player/weapon/weapon_effect_player.h"

#include "game/data_mgr.h"
#include "render/render_channel_services.h"
#include "vfx/effect/plixomen_forester.h"

namespace {

template <class Step>
void OnChannel(int32_t channel, Step step) {
    const int32_t previous = RenderChannel_GetCurrentIndex();
    // A channel that cannot be selected skips the step, so nothing is drawn on another channel
    // instead.
    if (RenderChannel_Select(channel) == nullptr) return;
    step();
    if (previous >= 0) RenderChannel_Select(previous);
}

}  // namespace

const PlixEffectData* WeaponEffectData(int32_t entry) {
    return DataMgr_GetCameraMotion(kCommonEffectBank, entry);
}

WeaponEffectPlayer::WeaponEffectPlayer(const PlixEffectData* data) {
    if (data == nullptr) return;
    m_Unit = EffectUnitPool_Take(data);
    if (m_Unit != nullptr && m_Unit->GetForester() != nullptr) {
        m_Forester = m_Unit->GetForester();
        return;
    }
    // Dropping the handle first keeps the two cases apart: a player built here never comes with a
    // pool unit.
    m_Unit.reset();
    m_Forester = new PlixomenForester(-1);
    m_Owned = 1;
    if (PlixEffectData_AddTo(m_Forester, data) < 0) {
        delete m_Forester;
        m_Forester = nullptr;
        m_Owned = 0;
    }
}

WeaponEffectPlayer::~WeaponEffectPlayer() {
    if (m_Forester == nullptr) return;
    m_Forester->Stop(-1);
    // A lent player belongs to its unit and must not be deleted here; resetting m_Unit below gives
    // it back, after the stop.
    if (m_Owned != 0) delete m_Forester;
    m_Forester = nullptr;
    m_Unit.reset();
}

void WeaponEffectPlayer::Start() {
    if (m_Forester != nullptr) m_Forester->Play(-1);
}

void WeaponEffectPlayer::Place(float step, const KaMatrix& base) {
    if (m_Forester == nullptr) return;
    m_Forester->SetRootTimeStep(step);
    m_Forester->SetBaseMatrix(base);
    m_Forester->FollowJoint(nullptr);
}

void WeaponEffectPlayer::EraseFinished() {
    if (m_Forester != nullptr) m_Forester->EraseFinished();
}

void WeaponEffectPlayer::Draw(int32_t channel) {
    if (m_Forester == nullptr) return;
    OnChannel(channel, [this] { m_Forester->Draw(); });
}

void WeaponEffectPlayer::EndFrame(int32_t channel) {
    if (m_Forester == nullptr) return;
    OnChannel(channel, [this] { m_Forester->EndFrame(); });
}
