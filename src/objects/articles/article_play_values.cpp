/*
 * Keeps both values in file-local variables that outlive single articles, so
 * ArticlePlayValues_Reset must run for a new play or the last play's values carry over.
 */
#include "objects/articles/article_play_values.h"

namespace {
bool g_NeedDevide = false;
int32_t g_SafeEnergyId = -1;
}  // namespace

void ArticlePlayValues_Reset() {
    g_NeedDevide = false;
    g_SafeEnergyId = -1;
}

bool ArticleNeedDevide() {
    return g_NeedDevide;
}
void ArticleSetNeedDevide() {
    g_NeedDevide = true;
}
void ArticleResetDevide() {
    g_NeedDevide = false;
}
int32_t ArticleGetSafeEnergyId() {
    return g_SafeEnergyId;
}
void ArticleSetSafeEnergyId(int32_t id) {
    g_SafeEnergyId = id;
}
