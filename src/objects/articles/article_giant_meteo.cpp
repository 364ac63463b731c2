/*
 * Extends the meteor with attack marks that appear at set points of its life. CallProc fills the
 * schedule, UpdateMotion creates the marks that are due, and the remaining mark count decides when
 * the meteor breaks up. Defeating marks lowers that count one by one, while an accepted energy
 * wave defeats all present marks at once and explodes the meteor.
 */
#include "objects/articles/article_giant_meteo.h"

#include <cstring>
#include <vector>

#include "enemy/special_weapon_module.h"
#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_play_values.h"
#include "objects/articles/follow_effects.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/common/object_math.h"
#include "player/shot_hit_info.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/constants/script_ex_param.h"

namespace {

constexpr int32_t kGiantModelChoice = 50;
constexpr int32_t kGiantHitEffect = 103;
constexpr int32_t kGiantHitSpinFromMark = 2;

}  // namespace

ArticleGiantMeteo::ArticleGiantMeteo(int32_t scriptId)
    : ArticleMeteorolite(scriptId, objects::ARTICLE_TYPE_METEOROLITE_GIANT, kGiantModelChoice) {}

void ArticleGiantMeteo::CallProc(int32_t proc) {
    ArticleMeteorolite::CallProc(proc);
    if (proc != objects::ARTICLE_PROC_INIT_ATTACK_MARK_PARAM) return;
    // The base class has already handled the request at this point; a full schedule refuses only
    // the new entry.
    if (m_ScheduleCount >= kScheduleSize) {
        VoPrintf("ArticleGiantMeteo %d: a giant meteor holds %d scheduled marks; mark %d is refused\n",
                 GetScriptId(), kScheduleSize, GetScriptExParam(1));
        return;
    }
    ScheduledMark& entry = m_Schedule[m_ScheduleCount];
    entry.id = GetScriptExParam(1);
    entry.desc.type = GetScriptExParam(2);
    entry.desc.hp = GetExParamNumber(3);
    entry.fraction = GetExParamNumber(4);
    entry.delay = GetExParamNumber(12);
    // The limit is the life left when the mark appears, plus the extra time, divided by the game
    // speed, less 5. With a life of 400, fraction 0.25, delay 20, no extra time and speed 2, the
    // mark appears after 120 and gets (300 - 20) / 2 - 5 = 135.
    entry.desc.timeLimit = ((1.0f - entry.fraction) * GetLife() + GetExtraMarkTime() - entry.delay) /
                               GetTuningNumber("METEO_TIME_GAME_SPEED") -
                           5.0f;
    entry.desc.radius = GetExParamNumber(5);
    entry.desc.score = GetScriptExParam(6);
    entry.desc.ownCollision = GetExParamBool(7) ? 1 : 0;
    entry.desc.spare = GetScriptExParam(11);
    entry.offset = D3DXVECTOR3(GetExParamNumber(8), GetExParamNumber(9), GetExParamNumber(10));
    entry.created = false;
    ++m_ScheduleCount;
    PlanPath(GetStartPosition(), false);
}

void ArticleGiantMeteo::UpdateMotion() {
    ArticleMeteorolite::UpdateMotion();
    if (IsDestroyed()) return;
    for (int32_t i = 0; i < m_ScheduleCount; ++i) {
        ScheduledMark& entry = m_Schedule[i];
        if (entry.created || !(GetElapsed() > entry.fraction * GetLife() + entry.delay)) continue;
        CreateScheduledMark(i);
        entry.created = true;
    }
}

void ArticleGiantMeteo::CreateScheduledMark(int32_t index) {
    if (index < 0 || index >= m_ScheduleCount) return;
    ScheduledMark& entry = m_Schedule[index];
    D3DXMATRIX turn;
    // Offsets are given relative to the z axis and turned onto the spin axis. With a spin axis of
    // (1, 0, 0), an offset of (0, 0, 10) becomes (10, 0, 0).
    MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 0.0f, 1.0f), GetSpinAxis());
    D3DXVECTOR3 turned;
    D3DXVec3TransformCoord(&turned, &entry.offset, &turn);
    // The turned offset overwrites the scheduled one, so a second call for the same entry would
    // turn it twice. The created flag in UpdateMotion prevents that.
    entry.offset = turned;
    KaMatrix local;
    KaMatrixIdentity(&local);
    local.m[12] = turned.x;
    local.m[13] = turned.y;
    local.m[14] = turned.z;
    ArticleObject::CreateAttackMark(entry.id, entry.desc, local);
    SetAttackEnabled(1);
    SetEnergyWaveDamageEnabled(1);
    // The first mark adds nothing, so the count the meteor starts with has to include it. Marks
    // not yet created are not counted: if the count reaches 0 before the next one appears,
    // UpdateCustomState breaks the meteor up.
    if (index >= 1) SetRemainingMarkCount(GetRemainingMarkCount() + 1);
    if (index >= kGiantHitSpinFromMark) SetHitSpinEnabled(true);
}

void ArticleGiantMeteo::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) {
    // A defeated mark requests one effect, which the next hit that gets through here shows.
    // Several defeats before that hit still give one effect.
    if (!IsDestroyed() && m_HitEffectPending && GetNode() != nullptr) {
        D3DXMATRIX turn;
        MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 1.0f, 0.0f), contact.normal);
        MatrixSetTranslation(&turn, contact.point);
        KaMatrix at;
        std::memcpy(at.m, turn.m, sizeof at.m);
        const KaVector& self = GetNode()->GetPosition();
        // The offset is the contact point relative to the node, so the effect keeps its distance
        // as the meteor moves but does not turn with it.
        SpawnFollowEffectNoRot(
            kGiantHitEffect, at, GetNode(),
            KaVector{contact.point.x - self.x, contact.point.y - self.y, contact.point.z - self.z, 1.0f});
        m_HitEffectPending = false;
    }
    ArticleMeteorolite::OnHit(kind, contact, shot);
}

void ArticleGiantMeteo::OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&,
                                             const ShotHitInfo& shot) {
    SetRemainingMarkCount(GetRemainingMarkCount() - 1);
    // The item goes to the player whose shot defeated the last counted mark, and it is recorded as
    // dropped even without a weapon module.
    if (GetRemainingMarkCount() < 1) {
        if (SpecialWeaponModule* module = GetSpecialWeaponModule())
            module->DropItem(shot.player, GetWorldPosition());
        SetItemDropped();
    }
    m_HitEffectPending = true;
}

void ArticleGiantMeteo::UpdateCustomState() {
    // The request comes before the base call so that the base can act on it in the same update.
    if (GetRemainingMarkCount() <= 0) ArticleSetNeedDevide();
    ArticleMeteorolite::UpdateCustomState();
}

void ArticleGiantMeteo::ApplyEnergyWaveDamage(uint32_t damage, int32_t big) {
    // The source is recorded even when the wave is refused below, and Explode code elsewhere may
    // read it.
    SetEnergyWaveSource(big);
    if (!IsEnergyWaveDamageEnabled() || IsDestroyed()) return;
    const auto amount = static_cast<float>(damage);
    // The set is copied so that a listener may add or remove listeners while being called. The
    // amount goes to the listeners alone; any accepted wave breaks the meteor, whatever its
    // strength.
    const std::set<DamageListener> listeners = GetDamagedListeners();
    for (const DamageListener& listener : listeners) {
        if (!listener.IsEmpty()) listener(amount);
    }
    // The score must be taken before the loop lowers the count. With 3 marks remaining it is three
    // times kWaveScorePerMark.
    m_WaveValue = GetRemainingMarkCount() * kWaveScorePerMark;
    const std::vector<AttackMark*> marks(GetAttackMarks().begin(), GetAttackMarks().end());
    for (AttackMark* mark : marks) {
        if (mark == nullptr) continue;
        mark->SetDefeated();
        SetRemainingMarkCount(GetRemainingMarkCount() - 1);
    }
    ArticleSetNeedDevide();
    if (SpecialWeaponModule* module = GetSpecialWeaponModule()) module->DropItem(0, GetWorldPosition());
    RemoveAttackMarks(true);
    Explode();
}

int32_t ArticleGiantMeteo::GetEnergyWaveDestructionScore(int32_t waveId) {
    // The score is the one stored by ApplyEnergyWaveDamage, so that call has to come first.
    ArticleSetSafeEnergyId(waveId);
    return m_WaveValue;
}

void ArticleGiantMeteo::SpawnCompanions() {
    if (g_ArticleObjectMgr == nullptr) return;
    // The companions take the three ids after the meteor's own, so a script has to leave those
    // free.
    for (int32_t i = 1; i <= 3; ++i)
        g_ArticleObjectMgr->Create(GetScriptId() + i, objects::ARTICLE_TYPE_METEOROLITE, nullptr);
}
