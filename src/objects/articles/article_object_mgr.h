// The article manager task, a child of the scene manager: it owns every article of the running
// stage in creation order (one reference each), releases the destroyed ones in its Main, applies
// the expanding energy waves to them and lists those near the camera for automatic aiming.
// "Live" below means in the list and not destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/task/ml_task.h"
#include "platform/d3d9/d3dx_math.h"

class ArticleObject;
class KaMotion;

class ArticleObjectMgr : public MlTask {
public:
    explicit ArticleObjectMgr(MlTask* parent);
    ~ArticleObjectMgr() override;

    // Grabs one reference and appends.
    void Add(ArticleObject* article);
    // Releases and unlinks every destroyed article.
    void Main() override;

    // Creates by the type's row of the constructor table and adds; nothing for a type without one.
    void Create(int32_t scriptId, int32_t type, KaMotion* path);
    // Destroys, removes from the scene, releases and unlinks every article with the id, live or not.
    void RemoveArticle(int32_t scriptId);

    // One frame of an expanding wave: every article with a node inside the radius and not yet
    // destroyed. While the
    // budget is 0 or more, each reached article takes one from it and a hit flag of 1.
    void ApplyEnergyWave(int32_t player, float x, float y, float z, float radius, int32_t kind, float power,
                         int32_t waveId, int32_t* hitBudget);
    // Appends the positions of the shootable articles within 50 of the game camera.
    void CollectNearArticles(std::vector<D3DXVECTOR4>* list) const;

    // The first live article with the id, or null.
    ArticleObject* FindFirstLive(int32_t scriptId) const;
    // Calls f on each live article with the id, in list order.
    template <typename F>
    void ForEachLive(int32_t scriptId, F&& f) {
        // An article may add others (a split): index the list as it grows.
        for (size_t i = 0; i < m_Articles.size(); ++i) {
            ArticleObject* article = m_Articles[i];
            if (IsLiveWithId(article, scriptId)) f(article);
        }
    }
    const std::vector<ArticleObject*>& GetArticles() const { return m_Articles; }

private:
    static bool IsLiveWithId(const ArticleObject* article, int32_t scriptId);

    std::vector<ArticleObject*> m_Articles;
};

// The live manager, or null.
extern ArticleObjectMgr* g_ArticleObjectMgr;

// The creation table: one constructor per article type; a row left empty creates nothing. The
// constructor gets the script id, the path motion (null for none) and the type.
using ArticleConstructor = ArticleObject* (*)(int32_t scriptId, KaMotion* path, int32_t type);
ArticleConstructor ArticleObjectMgr_GetConstructor(int32_t type);
