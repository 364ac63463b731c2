/*
 * Carries stage-script calls over to the articles in the manager's list. An entry that acts on
 * existing articles goes by script id through a small set of helpers, which first turn the call
 * over to the checker if it is running, then look for the manager, and then walk the live articles
 * or take the first one. The creating entries also ask the checker first; those that build an
 * article themselves add it to the list and then drop their own reference, so that the list keeps
 * it. Entries that take a double id or a point validate it before anything else, so a refused
 * value reaches neither checker nor articles. A few queries skip the id and read the whole list or
 * the process-wide play values.
 */
#include "objects/articles/article_object_mgr_entries.h"

#include <algorithm>

#include "enemy/special_weapon_module.h"
#include "game/data_mgr.h"
#include "objects/articles/article_crate.h"
#include "objects/articles/article_debris.h"
#include "objects/articles/article_giant_meteo.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/articles/article_object.h"
#include "objects/articles/article_play_values.h"
#include "objects/articles/camera_collision.h"
#include "objects/object_helpers.h"
#include "scene/mgr/scene_mgr_services.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/missile_classes.h"
#include "objects/articles/missile_huge.h"
#include "objects/attack_mark/attack_mark_info.h"
#include "objects/attack_mark_enums.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "script/api/checked_number.h"
#include "script/api/checked_point.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

// The float nearest below 65536 / 360 (0x43360B60).
constexpr float kArticleDegreesToAngle16 = 182.04443359375f;
// These two slots go to the checker with a bank number. They differ so that the bank of an
// article's own motion and that of its path motion are reported separately for the same id.
constexpr int32_t kMotionBankSlot = 1;
constexpr int32_t kPathBankSlot = 2;
// The mark of a split's sub-missile.
constexpr float kSubMissileMarkHp = 100000.0f;
constexpr float kSubMissileMarkRadius = 3.0f;
constexpr float kSubMissileMarkLead = 10.0f;

// While the checker runs the entry only reports the id.
bool ReportedToChecker(int32_t scriptId, bool quiet = false) {
    // A true result tells the caller to stop, because the id has gone to the checker and no
    // article may be touched.
    if (!CheckStageScriptMgr_IsEnabled()) return false;
    CheckStageScriptMgr_FindEntity(scriptId, quiet);
    return true;
}

// The checker is asked before the manager is looked at, so ids are reported even when no manager
// exists. The callback runs inside this call and is not kept, which is why callers may capture
// their locals by reference.
template <typename F>
void EachLive(int32_t scriptId, F&& f, bool quiet = false) {
    if (ReportedToChecker(scriptId, quiet) || g_ArticleObjectMgr == nullptr) return;
    g_ArticleObjectMgr->ForEachLive(scriptId, f);
}

// The first live article, null without one (and while checking: `checking` tells).
ArticleObject* FirstLive(int32_t scriptId, bool* checking) {
    *checking = ReportedToChecker(scriptId);
    // Null has three causes here: checking, no manager, or no live article. Callers whose answer
    // differs while checking must look at the flag, not just at the pointer.
    if (*checking || g_ArticleObjectMgr == nullptr) return nullptr;
    return g_ArticleObjectMgr->FindFirstLive(scriptId);
}

// True when some live article with the id satisfies the test; true while checking.
template <typename F>
bool AnyLive(int32_t scriptId, F&& test) {
    if (ReportedToChecker(scriptId)) return true;
    if (g_ArticleObjectMgr == nullptr) return false;
    bool found = false;
    // ForEachLive cannot be stopped early, so the walk runs to the end of the list. Once one
    // article has passed, the short circuit keeps the test from being called again.
    g_ArticleObjectMgr->ForEachLive(scriptId,
                                    [&](ArticleObject* article) { found = found || test(article); });
    return found;
}

// Axis 0 is x, 1 is y and any other value z. No separate test for the checker is needed: FirstLive
// then gives null, which ends in the same 0 as a missing article or node.
float FirstLivePosition(int32_t scriptId, int32_t axis) {
    bool checking = false;
    ArticleObject* article = FirstLive(scriptId, &checking);
    if (article == nullptr || article->GetNode() == nullptr) return 0.0f;
    const KaVector& p = article->GetNode()->GetPosition();
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The node under the scene root that a script-made article hangs on; false without a root.
bool AttachUnderRoot(ArticleObject* article) {
    SceneNode* root = SceneMgr_GetRootNode();
    // The callers here do not look at the result, so without a root the article still joins the
    // manager's list, only with no node made for it.
    if (root == nullptr) return false;
    SceneNode* node = NewSceneNode(root);
    node->Attach(article);
    node->Release();  // the root keeps it
    return true;
}

// The first live meteor (or giant meteor) with the id.
const ArticleMeteorolite* FirstLiveMeteor(int32_t scriptId, bool* checking) {
    const ArticleObject* article = FirstLive(scriptId, checking);
    if (article == nullptr) return nullptr;
    // Only the first live article with the id is examined. If it is of another type the answer is
    // null, even when a meteor with the same id stands later in the list.
    const int32_t type = article->GetArticleType();
    if (type != objects::ARTICLE_TYPE_METEOROLITE && type != objects::ARTICLE_TYPE_METEOROLITE_GIANT)
        return nullptr;
    // The type number alone does not prove the class, so the cast may still give null, and callers
    // treat that as no meteor.
    return dynamic_cast<const ArticleMeteorolite*>(article);
}

// Reads the position the meteor itself stores for the camera's space, where FirstLivePosition
// reads the scene node. Checking needs no case of its own, since the null it produces gives 0.
float MeteorViewPosition(int32_t scriptId, int32_t axis) {
    bool checking = false;
    const ArticleMeteorolite* meteor = FirstLiveMeteor(scriptId, &checking);
    if (meteor == nullptr) return 0.0f;
    const D3DXVECTOR3& p = meteor->GetViewPosition();
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

constexpr float kDivideMeteoScale = 0.5f;

}  // namespace

// The factor lies just below 65536 / 360 and the product is truncated, so whole angles land one
// unit short: 90 degrees gives 16383.999 and so 16383, 180 gives 32767, and 360 gives 65535
// instead of 65536. Negative angles truncate toward zero, so -90 gives -16383.
int32_t ArticleDegreesToAngle16(float degrees) {
    return ArticleTruncateToInt(degrees * kArticleDegreesToAngle16);
}

void ArticleObjectMgr_CallProc(int32_t scriptId, int32_t proc) {
    EachLive(scriptId, [proc](ArticleObject* article) { article->CallProc(proc); });
}

void ArticleObjectMgr_Create(double id, int32_t type, int32_t bank, int32_t index) {
    int32_t scriptId = 0;
    if (!AcceptScriptId(id, "ArticleCreate", &scriptId)) return;
    // Creation is reported as a new entity, not as an access, so ReportedToChecker would be the
    // wrong call here. The same holds for the other creating entries.
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_AddEntity(scriptId, false);
        return;
    }
    if (g_ArticleObjectMgr == nullptr) return;
    g_ArticleObjectMgr->Create(scriptId, type, DataMgr_GetNodeMotion(bank, index));
}

void ArticleObjectMgr_CreateMissileNoSmoke(double id, int32_t bank, int32_t index) {
    int32_t scriptId = 0;
    if (!AcceptScriptId(id, "ArticleCreateMissileNoSmoke", &scriptId)) return;
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_AddEntity(scriptId, false);
        return;
    }
    if (g_ArticleObjectMgr == nullptr) return;
    // The constructors in the creation table take only id, path and type. The false that leaves
    // out the trail emitter has no place there, so the missile is built directly.
    auto* missile = new MissileBossOrnamentalBig(scriptId, DataMgr_GetNodeMotion(bank, index), false);
    // Add must come before Release. The list takes its own reference, and giving up the creation
    // reference first could free the missile before it is listed.
    g_ArticleObjectMgr->Add(missile);
    missile->Release();  // the creation reference
}

void ArticleObjectMgr_CreateHugeSubMissile(int32_t scriptId, KaMotion* path, float startFrame,
                                           int32_t index) {
    // The id arrives as an int32 here, so there is no acceptance step before the checker.
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_AddEntity(scriptId, false);
        return;
    }
    if (g_ArticleObjectMgr == nullptr) return;
    auto* missile = new MissileHugeSub(scriptId, path, startFrame, index);
    g_ArticleObjectMgr->Add(missile);
    missile->Release();
    const float end = path != nullptr ? path->GetEndFrame() : 0.0f;
    // For a path that ends at frame 120 and a start at frame 30 the mark lasts 120 - 30 - 10 = 80
    // frames. A short path, or none with a start at 0 (0 - 0 - 10), would go negative and is held
    // at 0.
    const float timeLimit = std::max(end - startFrame - kSubMissileMarkLead, 0.0f);
    // The mark finds its article by id through the list, so the missile must have been added by
    // now. Any other live article with the same id gets this mark too.
    ArticleObjectMgr_CreateAttackMark(scriptId, 0, objects::ATTACK_MARK_FLASH_ONE, kSubMissileMarkHp,
                                      timeLimit, kSubMissileMarkRadius, 0);
}

void ArticleObjectMgr_CreateAttackMark(int32_t scriptId, int32_t nodeIndex, int32_t type, float hp,
                                       float timeLimit, float radius, int32_t score, bool ownCollision,
                                       float x, float y, float z, float gaugeHp) {
    // One description is filled in and used for every matching article, so all of them get marks
    // with the same values.
    AttackMarkDesc desc;
    desc.type = type;
    desc.move = objects::ATTACK_MARK_MOVE_NONE;
    desc.hp = hp;
    desc.gaugeHp = gaugeHp;
    desc.appearDelay = 0.0f;
    desc.invulnerableTime = 0.0f;
    desc.timeLimit = timeLimit;
    desc.radius = radius;
    desc.score = score;
    desc.ownCollision = ownCollision ? 1 : 0;
    desc.spare = 0;
    desc.cooperation = 0;
    KaMatrix local;
    // Starting from identity and writing only elements 12 to 14, the translation, gives a pure
    // offset by x, y and z without rotation or scale.
    KaMatrixIdentity(&local);
    local.m[12] = x;
    local.m[13] = y;
    local.m[14] = z;
    EachLive(scriptId, [&](ArticleObject* article) {
        article->CreateAttackMark(nodeIndex, desc, local);
        // An invisible mark leaves the attack flag as it was; it does not switch it off.
        if (type != objects::ATTACK_MARK_INVISIBLE) article->SetAttackEnabled(1);
    });
}

void ArticleObjectMgr_CreateHighlightBorder(int32_t scriptId, float red, float green, float blue,
                                            float width) {
    EachLive(scriptId, [&](ArticleObject* article) {
        article->SetHighlightBorderEnabled(1);
        article->SetHighlightBorderParam(red, green, blue, width);
        article->SetAttackEnabled(1);
    });
}

void ArticleObjectMgr_FadeoutAttackMark(int32_t scriptId) {
    EachLive(
        scriptId, [](ArticleObject* article) { article->FadeOutFirstAttackMark(); }, true);
}

float ArticleObjectMgr_GetArticlePosX(int32_t scriptId) {
    return FirstLivePosition(scriptId, 0);
}
float ArticleObjectMgr_GetArticlePosY(int32_t scriptId) {
    return FirstLivePosition(scriptId, 1);
}
float ArticleObjectMgr_GetArticlePosZ(int32_t scriptId) {
    return FirstLivePosition(scriptId, 2);
}

int32_t ArticleObjectMgr_GetSpecArticleNum(int32_t type) {
    if (g_ArticleObjectMgr == nullptr) return 0;
    int32_t count = 0;
    // A destroyed article stays in the list until the manager's Main releases it, so it still
    // counts here until then.
    for (const ArticleObject* article : g_ArticleObjectMgr->GetArticles()) {
        if (article->GetArticleType() == type) ++count;
    }
    return count;
}

bool ArticleObjectMgr_HasAttackMark(int32_t scriptId) {
    return AnyLive(scriptId, [](const ArticleObject* article) { return article->HasAttackMarks(); });
}

bool ArticleObjectMgr_IsAlive(int32_t scriptId) {
    // ForEachLive already passes over destroyed articles, and this adds the HP test. An article at
    // 0 HP that is not yet destroyed is therefore not alive here, while IsMissileAlive still
    // answers true for it.
    return AnyLive(scriptId, [](const ArticleObject* article) { return article->GetHp() > 0.0f; });
}

bool ArticleObjectMgr_IsMissileAlive(int32_t scriptId) {
    return AnyLive(scriptId, [](const ArticleObject*) { return true; });
}

bool ArticleObjectMgr_IsCoreAppear(int32_t scriptId) {
    bool checking = false;
    const ArticleObject* article = FirstLive(scriptId, &checking);
    // The flag has to be tested first, since the article is null while checking and the answer
    // would otherwise be false.
    return checking || (article != nullptr && article->IsCoreAppear());
}

bool ArticleObjectMgr_IsCoreBroken(int32_t scriptId) {
    bool checking = false;
    const ArticleObject* article = FirstLive(scriptId, &checking);
    return checking || (article != nullptr && article->IsCoreBroken());
}

void ArticleObjectMgr_RemoveArticle(int32_t scriptId) {
    // The checker is told of a removal here, not of a mere access, so this does not go through
    // ReportedToChecker.
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_RemoveEntity(scriptId);
        return;
    }
    if (g_ArticleObjectMgr != nullptr) g_ArticleObjectMgr->RemoveArticle(scriptId);
}

void ArticleObjectMgr_RemoveAttackMark(int32_t scriptId, bool all) {
    EachLive(
        scriptId, [all](ArticleObject* article) { article->RemoveAttackMarks(all); }, true);
}

void ArticleObjectMgr_RemoveHighlightBorder(int32_t scriptId) {
    bool checking = false;
    // Only the border is switched off. The attack flag that CreateHighlightBorder set is not
    // touched by this entry.
    if (ArticleObject* article = FirstLive(scriptId, &checking)) article->SetHighlightBorderEnabled(0);
}

void ArticleObjectMgr_SetEnableAttack(int32_t scriptId, bool enable) {
    EachLive(scriptId, [enable](ArticleObject* article) { article->SetAttackEnabled(enable ? 1 : 0); });
}

void ArticleObjectMgr_SetEnableDamage(int32_t scriptId, bool enable) {
    EachLive(scriptId, [enable](ArticleObject* article) { article->SetDamageEnabled(enable ? 1 : 0); });
}

void ArticleObjectMgr_SetEnableDamageByEnergyWave(int32_t scriptId, bool enable) {
    EachLive(scriptId,
             [enable](ArticleObject* article) { article->SetEnergyWaveDamageEnabled(enable ? 1 : 0); });
}

void ArticleObjectMgr_SetStartPos(int32_t scriptId, float x, float y, float z) {
    // A refused point returns before EachLive, so the articles keep their old start and the id is
    // not reported to the checker either. SetEndPos and SetPosition follow the same order.
    if (!AcceptPoint(x, y, z, "ArticleSetStartPos")) return;
    EachLive(scriptId, [&](ArticleObject* article) { article->SetStartPos(KaVector{x, y, z, 1.0f}); });
}

void ArticleObjectMgr_SetEndPos(int32_t scriptId, float x, float y, float z) {
    if (!AcceptPoint(x, y, z, "ArticleSetEndPos")) return;
    EachLive(scriptId, [&](ArticleObject* article) { article->SetEndPos(KaVector{x, y, z, 1.0f}); });
}

void ArticleObjectMgr_SetMotion(int32_t scriptId, int32_t bank, int32_t index) {
    // The checker wants the bank and its slot instead of a plain access, so EachLive cannot be
    // used here; SetPathMotion does the same with the other slot.
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_SetEntityBank(scriptId, bank, kMotionBankSlot);
        return;
    }
    if (g_ArticleObjectMgr == nullptr) return;
    // The motion is looked up once, before the walk, and the same pointer goes to every matching
    // article.
    KaMotion* motion = DataMgr_GetNodeMotion(bank, index);
    g_ArticleObjectMgr->ForEachLive(scriptId,
                                    [motion](ArticleObject* article) { article->SetMotion(motion); });
}

void ArticleObjectMgr_SetMotionFrame(int32_t scriptId, float frame) {
    EachLive(scriptId, [frame](ArticleObject* article) { article->SetMotionFrame(frame); });
}

void ArticleObjectMgr_SetMotionSpeed(int32_t scriptId, float speed) {
    EachLive(scriptId, [speed](ArticleObject* article) { article->SetMotionSpeed(speed); });
}

void ArticleObjectMgr_SetPathMotion(int32_t scriptId, int32_t bank, int32_t index) {
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_SetEntityBank(scriptId, bank, kPathBankSlot);
        return;
    }
    if (g_ArticleObjectMgr == nullptr) return;
    KaMotion* motion = DataMgr_GetNodeMotion(bank, index);
    g_ArticleObjectMgr->ForEachLive(scriptId, [motion](ArticleObject* article) {
        // Only articles that built a path carrier follow a path.
        if (EntityObj* carrier = article->GetPathEntity()) carrier->PlayMotion(motion);
    });
}

void ArticleObjectMgr_SetPathMotionSpeed(int32_t scriptId, float speed) {
    EachLive(scriptId, [speed](ArticleObject* article) { article->SetPathMotionSpeed(speed); });
}

void ArticleObjectMgr_SetPosition(int32_t scriptId, float x, float y, float z) {
    if (!AcceptPoint(x, y, z, "ArticleSetPosition")) return;
    EachLive(scriptId, [&](ArticleObject* article) { article->SetPosition(x, y, z); });
}

void ArticleObjectMgr_SetRotation(int32_t scriptId, float x, float y, float z) {
    const int32_t ax = ArticleDegreesToAngle16(x), ay = ArticleDegreesToAngle16(y),
                  az = ArticleDegreesToAngle16(z);
    EachLive(scriptId, [&](ArticleObject* article) { article->SetRotation(ax, ay, az); });
}

void ArticleObjectMgr_SetSpecialWeaponTag(int32_t scriptId, int32_t kind, float value, float value2) {
    EachLive(scriptId, [&](ArticleObject* article) {
        // Articles without a special weapon module are passed over, so when several share an id
        // only some of them may take the tag.
        if (SpecialWeaponModule* module = article->GetSpecialWeaponModule())
            module->SetItem(1, kind, value, value2);
    });
}

void ArticleObjectMgr_ApplyEnergyWave(int32_t player, float x, float y, float z, float radius, int32_t kind,
                                      float power, int32_t waveId, int32_t* hitBudget) {
    // The hit budget is passed on as a pointer and counted down in place. Without a manager it
    // stays unchanged.
    if (g_ArticleObjectMgr != nullptr)
        g_ArticleObjectMgr->ApplyEnergyWave(player, x, y, z, radius, kind, power, waveId, hitBudget);
}

void ArticleObjectMgr_CreateDebris(double id, int32_t bank, int32_t index) {
    int32_t scriptId = 0;
    if (!AcceptScriptId(id, "ArticleCreateDebris", &scriptId)) return;
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_AddEntity(scriptId, false);
        return;
    }
    if (g_ArticleObjectMgr == nullptr) return;
    // A negative bank or index is caught here and never reaches the data manager; the debris is
    // then built with a null model.
    KaObject3D* model = bank >= 0 && index >= 0 ? DataMgr_CreateObject3D(bank, index) : nullptr;
    auto* debris = new Article_Debris(scriptId, model);
    AttachUnderRoot(debris);
    g_ArticleObjectMgr->Add(debris);
    debris->Release();  // the creation reference
}

void ArticleObjectMgr_CreateDivideMeteo(double id, int32_t /*value*/) {
    int32_t scriptId = 0;
    if (!AcceptScriptId(id, "ArticleCreateDivideMeteo", &scriptId)) return;
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_AddEntity(scriptId, false);
        return;
    }
    if (g_ArticleObjectMgr == nullptr) return;
    auto* giant = new ArticleGiantMeteo(scriptId);
    AttachUnderRoot(giant);
    g_ArticleObjectMgr->Add(giant);
    // The pointer is still needed for the collision and the scale, so the creation reference is
    // released only after both.
    giant->CreateCollision();
    giant->SetScale(kDivideMeteoScale, kDivideMeteoScale, kDivideMeteoScale);
    giant->Release();  // the creation reference
}

bool ArticleObjectMgr_IsCrateFloating() {
    if (g_ArticleObjectMgr == nullptr) return false;
    for (const ArticleObject* article : g_ArticleObjectMgr->GetArticles()) {
        // This walks the raw list, because ForEachLive needs an id, and so it must leave out
        // destroyed articles itself.
        if (article->IsDestroyed() || article->GetArticleType() != objects::ARTICLE_TYPE_CRATE) continue;
        const auto* crate = dynamic_cast<const ArticleCrate*>(article);
        if (crate != nullptr && crate->GetMoveMode() == ArticleCrate::kModeHover) return true;
    }
    return false;
}

bool ArticleObjectMgr_NeedDivide(int32_t scriptId) {
    bool checking = false;
    const ArticleObject* article = FirstLive(scriptId, &checking);
    if (checking) return false;  // the one yes/no query that answers no while checking
    // Only the plain meteor type carries its request here. A giant meteor raises the process-wide
    // flag, which the overload without an id reads.
    if (article == nullptr || article->GetArticleType() != objects::ARTICLE_TYPE_METEOROLITE) return false;
    const auto* meteor = dynamic_cast<const ArticleMeteorolite*>(article);
    return meteor != nullptr && meteor->GetDivideFlag();
}

// Reading does not clear the flag, so it answers true on every call until
// ArticleMeteorolite_ResetDivideRequest or a new play clears it.
bool ArticleObjectMgr_NeedDivide() {
    return ArticleNeedDevide();
}

float ArticleObjectMgr_GetMeteoViewPosX(int32_t scriptId) {
    return MeteorViewPosition(scriptId, 0);
}
float ArticleObjectMgr_GetMeteoViewPosY(int32_t scriptId) {
    return MeteorViewPosition(scriptId, 1);
}
float ArticleObjectMgr_GetMeteoViewPosZ(int32_t scriptId) {
    return MeteorViewPosition(scriptId, 2);
}

int32_t ArticleMeteorolite_GetSafeEnergyId() {
    return ArticleGetSafeEnergyId();
}

bool ArticleMeteorolite_IsDivideRequested() {
    return ArticleNeedDevide();
}

// Clears the divide flag only; the safe energy id keeps its last value.
void ArticleMeteorolite_ResetDivideRequest() {
    ArticleResetDevide();
}
