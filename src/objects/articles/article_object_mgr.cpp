/*
 * Keeps the list of articles in play, holding one counted reference to each. Create builds an
 * article through the constructor registered for its type and adds it; from then on other code
 * only flags it destroyed, and Main drops flagged entries on its next pass. Until that pass they
 * are still in the list, so lookups, energy waves and aim point collection test the flag
 * themselves. A global pointer to the manager serves the aim point callback, which is registered
 * and withdrawn with the manager's lifetime.
 */
#include "objects/articles/article_object_mgr.h"

#include <cmath>

#include "objects/article_mgr_services.h"
#include "objects/articles/article_constants.h"
#include "objects/articles/article_object.h"
#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"

ArticleObjectMgr* g_ArticleObjectMgr = nullptr;

namespace {

constexpr float kNearArticleDistance = 50.0f;
constexpr int32_t kComboWaveKind = 1;

float ArticleMgrDistance(float ax, float ay, float az, float bx, float by, float bz) {
    const float dx = ax - bx, dy = ay - by, dz = az - bz;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A plain function, since the collector is registered as a function pointer; it reaches the
// manager through the global and adds nothing when there is none.
void CollectArticleAimPoints(std::vector<D3DXVECTOR4>* list) {
    if (g_ArticleObjectMgr != nullptr) g_ArticleObjectMgr->CollectNearArticles(list);
}

}  // namespace

ArticleObjectMgr::ArticleObjectMgr(MlTask* parent) : MlTask(parent) {
    g_ArticleObjectMgr = this;
    ArticleMgr_SetAimPointCollector(&CollectArticleAimPoints);
}

ArticleObjectMgr::~ArticleObjectMgr() {
    for (ArticleObject* article : m_Articles) article->Release();
    m_Articles.clear();
    // Only the manager the global points to clears it, so destroying an older one leaves a newer
    // one and its collector in place.
    if (g_ArticleObjectMgr == this) {
        g_ArticleObjectMgr = nullptr;
        ArticleMgr_SetAimPointCollector(nullptr);
    }
}

// Takes a reference of its own; the caller keeps the one it had, which is why Create releases
// afterwards.
void ArticleObjectMgr::Add(ArticleObject* article) {
    if (article == nullptr) return;
    article->Grab();
    m_Articles.push_back(article);
}

void ArticleObjectMgr::Main() {
    for (auto it = m_Articles.begin(); it != m_Articles.end();) {
        if ((*it)->IsDestroyed()) {
            (*it)->Release();
            it = m_Articles.erase(it);
        } else {
            ++it;
        }
    }
}

void ArticleObjectMgr::Create(int32_t scriptId, int32_t type, KaMotion* path) {
    const ArticleConstructor construct = ArticleObjectMgr_GetConstructor(type);
    if (construct == nullptr) return;
    ArticleObject* article = construct(scriptId, path, type);
    if (article == nullptr) return;
    Add(article);
    article->Release();  // the creation reference
}

// Ends every article with the id without an explosion or score. The flag tells other holders that
// it is gone, and the list entry is erased before the reference is released.
void ArticleObjectMgr::RemoveArticle(int32_t scriptId) {
    for (auto it = m_Articles.begin(); it != m_Articles.end();) {
        ArticleObject* article = *it;
        if (article->GetScriptId() != scriptId) {
            ++it;
            continue;
        }
        article->SetDestroyed();
        article->RemoveFromScene();
        it = m_Articles.erase(it);
        article->Release();
    }
}

bool ArticleObjectMgr::IsLiveWithId(const ArticleObject* article, int32_t scriptId) {
    return !article->IsDestroyed() && article->GetScriptId() == scriptId;
}

ArticleObject* ArticleObjectMgr::FindFirstLive(int32_t scriptId) const {
    for (ArticleObject* article : m_Articles) {
        if (IsLiveWithId(article, scriptId)) return article;
    }
    return nullptr;
}

void ArticleObjectMgr::ApplyEnergyWave(int32_t player, float x, float y, float z, float radius, int32_t kind,
                                       float /*power*/, int32_t waveId, int32_t* hitBudget) {
    // Indexing with the size read again each turn keeps the loop valid if a hit adds articles;
    // those are then tested against this same wave.
    for (size_t i = 0; i < m_Articles.size(); ++i) {
        ArticleObject* article = m_Articles[i];
        // An article destroyed earlier in the frame (a shot, another wave, its own end) is out of
        // reach: a second explosion would pay, drop its item and take from the budget again.
        SceneNode* node = article->GetNode();
        if (node == nullptr || article->IsDestroyed()) continue;
        const KaMatrix& world = node->GetWorldMatrix();
        if (ArticleMgrDistance(x, y, z, world.m[12], world.m[13], world.m[14]) > radius) continue;
        int32_t hitFlag = 0;
        // The budget is charged for each article in range, even one immune to the wave. A null or
        // used-up budget does not spare the article; it is hit with flag 0.
        if (hitBudget != nullptr && *hitBudget >= 0) {
            --*hitBudget;
            hitFlag = 1;
        }
        if (!article->IsSafeFromEnergyWave(waveId) && article->IsEnergyWaveDamageEnabled()) {
            // Ten points above the current HP keep the damage lethal after truncation: 99.5 HP
            // gives 109.
            article->ApplyEnergyWaveDamage(ArticleDamageFromFloat(article->GetHp() + 10.0f), hitFlag);
            ShockWave_NotifyHit();
        }
        // Articles already destroyed were skipped above, so a set flag here means this wave did
        // it, and only then is the player paid.
        if (!article->IsDestroyed()) continue;
        if (kind == kComboWaveKind) PlayerMgr_AddComboHit(player);
        const int32_t type = article->GetArticleType();
        PlayerMgr_Command(player, articles::kCmdAddScore, article->GetEnergyWaveDestructionScore(waveId),
                          articles::kScoreTypeArticle, type);
        if (type == objects::ARTICLE_TYPE_DEBRIS) {
            PlayerMgr_Command(player, articles::kCmdShowBonus, article->GetDestructionScore(), 0, 0);
        }
    }
}

void ArticleObjectMgr::CollectNearArticles(std::vector<D3DXVECTOR4>* list) const {
    if (list == nullptr) return;
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    for (const ArticleObject* article : m_Articles) {
        // Either switch is enough: an article that cannot be damaged still counts while it can
        // attack.
        if (!(article->IsDamageEnabled() || article->IsAttackEnabled())) continue;
        if (article->IsCoreBroken() || article->IsDestroyed()) continue;
        KaMatrix world;
        article->GetWorldMatrix(&world);
        if (ArticleMgrDistance(world.m[12], world.m[13], world.m[14], eye.x, eye.y, eye.z) <=
            kNearArticleDistance) {
            list->push_back(D3DXVECTOR4(world.m[12], world.m[13], world.m[14], 1.0f));
        }
    }
}
