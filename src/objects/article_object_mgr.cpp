/*
 * Publishes the most recently constructed manager through a global pointer.
 */
#include "objects/article_object_mgr.h"

ArticleObjectMgr* g_ArticleObjectMgr = nullptr;

ArticleObjectMgr::ArticleObjectMgr(MlTask* parent) : MlTask(parent) {
    g_ArticleObjectMgr = this;
}

ArticleObjectMgr::~ArticleObjectMgr() {
    // Destroying an older manager must not clear a newer one's pointer.
    if (g_ArticleObjectMgr == this) g_ArticleObjectMgr = nullptr;
}
