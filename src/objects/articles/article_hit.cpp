// The article's hit path: paying the shooter, damage, the marks a shot passes through to, the
// spark of the hit and its delayed, distance-attenuated sound.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/special_weapon_module.h"
#include "game/data_mgr.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "objects/object_play_log.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_constants.h"
#include "objects/articles/article_object.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/common/hit_spark.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/timer_obj.h"

namespace {

constexpr int32_t kPartnerShellEffect = 256;
constexpr int32_t kArticleHitLayer = 11;
constexpr int32_t kArticleHitCueFirst = 0x80004;  // package 8, cues 4 to 14
constexpr int32_t kArticleHitCueCount = 11;
constexpr int32_t kArticleHeavyHitCueFirst = 0x40001;  // package 4, cues 1 to 10
constexpr int32_t kArticleHeavyHitCueCount = 10;
constexpr int32_t kArticleHeavyHitChance = 75;

// The missile test is a range over the enum, so it relies on the missile types staying contiguous:
// a type inserted between the two ends gains the hit sound without any change here.
bool TypePlaysHitSound(int32_t type) {
    return (type >= objects::ARTICLE_TYPE_MISSILE_NORMAL && type <= objects::ARTICLE_TYPE_MISSILE_HUGE_SUB) ||
           type == objects::ARTICLE_TYPE_DRUMCAN || type == objects::ARTICLE_TYPE_TRUCK;
}

KaVector ArticleContactPoint(const Contact& contact) {
    return KaVector{contact.point.x, contact.point.y, contact.point.z, 1.0f};
}

}  // namespace

// Damage and rewards depend on the kind of shot, but the mark test and the hit effect at the end
// run for every kind, even when this hit destroys the article. Score, item and combo are paid only
// on the hit that turns the article from not destroyed to destroyed.
void ArticleObject::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    if (data == nullptr) return;
    const auto& shot = *static_cast<const ShotHitInfo*>(data);
    const uint32_t damage = ArticleDamageFromFloat(shot.damage);
    // Taken before any damage: ApplyDamage returns nothing, so the killing hit is recognised by
    // comparing this with IsDestroyed afterwards.
    const bool wasDestroyed = IsDestroyed();
    if (kind == RAYCAST_TYPE_PLAYER) {
        const int32_t shooter = shot.player;
        // Tested before ApplyDamage lowers m_Hp; tested afterwards, the killing shot would not be
        // counted as a hit.
        if (m_DamageEnabled != 0 && m_Hp > 0.0f) {
            PlayerMgr_Command(shooter, articles::kCmdCountHit, 0, 0, 0);
            GameStatistics_Record(articles::kStatShotHit, shooter, 0, 0);
        }
        ApplyDamage(damage);
        if (!wasDestroyed)
            ObjectPlayLog_ArticleHit(GetScriptId(), GetArticleTypeName(GetArticleType()), shooter, IsDestroyed());
        if (!wasDestroyed && IsDestroyed()) {
            PlayerMgr_Command(shooter, articles::kCmdAddScore, GetDestructionScore(),
                              articles::kScoreTypeArticle, GetArticleType());
            GameStatistics_Record(articles::kStatDestroyed, shooter, 0, 0);
            m_SpecialWeapon->DropItem(shooter, ArticleContactPoint(contact));
            PlayerMgr_AddComboHit(shooter);
        }
    } else if (kind == RAYCAST_TYPE_ALLY_CANNON) {
        ApplyDamage(damage);
        if (!wasDestroyed && IsDestroyed()) {
            PlayerMgr_Command(PlayerMgr_GetAllyCannonPlayer(), articles::kCmdAddScore, GetDestructionScore(),
                              articles::kScoreTypeArticle, GetArticleType());
            // The score goes to the cannon's player, but the item is dropped for player 0, and
            // this branch records no statistics and no combo.
            m_SpecialWeapon->DropItem(0, ArticleContactPoint(contact));
        }
    }
    if (m_MarksHitThrough != 0) {
        // A mark taking the shot may be defeated and its owner react: walk a copy.
        const std::vector<AttackMark*> marks(m_AttackMarks.begin(), m_AttackMarks.end());
        for (AttackMark* mark : marks) {
            // Read again before each mark, so a reaction that clears the flag stops the rest of
            // the walk.
            if (m_MarksHitThrough == 0) break;
            if (mark == nullptr || mark->GetInfo().ownCollision != 0) continue;
            KaVector at;
            mark->GetWorldPosition(&at);
            const D3DXVECTOR3 d(contact.point.x - at.x, contact.point.y - at.y, contact.point.z - at.z);
            // The radius is inclusive and the loop does not stop at the first match. A contact 3
            // across and 4 up from a mark's centre is 5 away and hits a mark of radius 5, and
            // every other overlapping mark takes the same shot.
            if (VectorLength(d) <= mark->GetInfo().radius) mark->HitByShot(kind, contact, shot);
        }
    }
    SpawnHitEffect(kind, contact);
    OnHitReaction(contact);
}

// Returns whether hp is used up, not whether this call used it up: hp is not clamped, so 30 hp
// less 50 gives -20 and true, and a later call gives true again. Callers then call Explode again,
// which has to tolerate that.
bool ArticleObject::TakeDamage(uint32_t damage) {
    m_Hp -= static_cast<float>(damage);
    const float amount = static_cast<float>(damage);
    // Listeners are called from a copy, because one that removes itself during the call would
    // otherwise invalidate the set's iterator.
    const std::set<DamageListener> listeners = m_DamagedListeners;
    for (const DamageListener& listener : listeners) {
        if (!listener.IsEmpty()) listener(amount);
    }
    if (m_Hp > 0.0f) return false;
    // The marks have to be flagged while the list still holds them, so this comes before
    // RemoveAttackMarks.
    for (AttackMark* mark : m_AttackMarks) {
        if (mark != nullptr) mark->SetDefeated();
    }
    RemoveAttackMarks(true);
    return true;
}

void ArticleObject::ApplyDamage(uint32_t damage) {
    if (m_DamageEnabled == 0) return;
    if (TakeDamage(damage)) Explode();
}

// The source is stored before the enable checks, so it is kept even when the wave does no damage.
// Damage needs both the general and the wave switch on.
void ArticleObject::ApplyEnergyWaveDamage(uint32_t damage, int32_t source) {
    m_EnergyWaveSource = source;
    if (m_EnergyWaveDamageEnabled == 0 || m_DamageEnabled == 0) return;
    if (!TakeDamage(damage)) return;
    // The drop comes before Explode because it reads the node's world position, and Explode may
    // take the article out of the scene.
    if (m_SpecialWeapon != nullptr && GetNode() != nullptr) {
        const KaMatrix& world = GetNode()->GetWorldMatrix();
        m_SpecialWeapon->DropItem(0, KaVector{world.m[12], world.m[13], world.m[14], 1.0f});
    }
    Explode();
}

// The effect hangs under the node of the body that was struck, found through the body's owner.
// Without a collision object or a node there is neither spark nor sound.
void ArticleObject::SpawnHitEffect(E_RAYCAST_TYPE kind, const Contact& contact) {
    const RigidBody* body = contact.secondBody;
    auto* collision = body != nullptr ? dynamic_cast<CollisionObj*>(body->GetOwner()) : nullptr;
    SceneNode* parent = collision != nullptr ? collision->GetNode() : nullptr;
    if (parent == nullptr) return;
    const D3DXMATRIX bodyWorld = body->GetWorldMatrix();
    if (kind == RAYCAST_TYPE_PLAYER) {
        SceneNode* node = nullptr;
        const float delay = SpawnHitSpark(parent, bodyWorld, contact, &node, SpeederNOGS::GetInstance());
        if (node == nullptr) return;
        StartHitSoundTimer(node, delay);
        node->Release();
        return;
    }
    D3DXMATRIX local;
    HitSparkLocalMatrix(bodyWorld, contact, &local);
    {
        // Only a player's spark is turned onto the surface: other kinds keep just the point.
        D3DXVECTOR3 point;
        // Rebuilding the matrix from its translation alone discards the rotation that
        // HitSparkLocalMatrix put in.
        MatrixGetTranslation(local, &point);
        MatrixTranslationFromVector(&local, point);
    }
    KaMatrix matrix;
    std::memcpy(matrix.m, local.m, sizeof matrix.m);
    SceneNode* node = NewSceneNodeWithMatrix(parent, matrix);
    if (kind == RAYCAST_TYPE_ALLY_CANNON) {
        PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kCommonEffectBank, kPartnerShellEffect), node,
                          kArticleHitLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    }
    node->Release();
}

// The timer lives on a child of the spark's node, and the sound waits for the delay SpawnHitSpark
// returned. The delay runs on SpeederGS, while the spark itself was given SpeederNOGS.
void ArticleObject::StartHitSoundTimer(SceneNode* node, float delay) {
    if (node == nullptr) return;
    auto* timer = new TimerObj(K::UTILITY::Delegate0<void>(this, &ArticleObject::PlayHitSound), delay, 1.0f,
                               SpeederGS::Instance());
    SceneNode* timerNode = NewSceneNode(node);
    timerNode->Attach(timer);
    timer->Release();  // the node keeps it
    timerNode->Release();
}

void ArticleObject::PlayHitSound() {
    KaMatrix world;
    GetWorldMatrix(&world);
    const float d = ArticleBlast_DistanceToCamera(KaVector{world.m[12], world.m[13], world.m[14], 1.0f});
    // A loss of 0.08 dB per unit of distance around half volume at 30: about 0.66 at 0, 0.5 at 30
    // and 0.25 at 105. The clamp keeps the result within 0 to 1.
    const float volume =
        std::clamp(std::pow(10.0f, (-0.08f * (d - 30.0f) + 20.0f * std::log10(0.5f)) / 20.0f), 0.0f, 1.0f);
    if (m_HeavyHitCooldown > 0.0f) m_HeavyHitCooldown -= FrameTimer_GetDeltaNOGS();
    if (!TypePlaysHitSound(GetArticleType())) return;
    SoundMgr_PlaySE(kArticleHitCueFirst + KaMathRandInt(kArticleHitCueCount), volume);
    // The heavy sound plays on top of the normal one. A failed roll leaves the cooldown expired,
    // so the next hit can try again at once.
    if (m_HeavyHitCooldown <= 0.0f && KaMathRandInt(100) < kArticleHeavyHitChance) {
        m_HeavyHitCooldown = GetTuningNumber("ENEMY_PLAY_HEAVY_HIT_SOUND_CDTIME");
        SoundMgr_PlaySE(kArticleHeavyHitCueFirst + KaMathRandInt(kArticleHeavyHitCueCount), volume);
    }
}
