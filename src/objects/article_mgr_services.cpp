/*
 * Passes the caller's list to the installed collector; without a collector, or with a null list,
 * the list stays untouched.
 */
#include "objects/article_mgr_services.h"

namespace {
ArticleMgrAimPointCollector g_ArticleMgrAimPointCollector = nullptr;
}  // namespace

void ArticleMgr_SetAimPointCollector(ArticleMgrAimPointCollector collector) {
    g_ArticleMgrAimPointCollector = collector;
}

void ArticleMgr_CollectAimPoints(std::vector<D3DXVECTOR4>* list) {
    if (g_ArticleMgrAimPointCollector != nullptr && list != nullptr) g_ArticleMgrAimPointCollector(list);
}
