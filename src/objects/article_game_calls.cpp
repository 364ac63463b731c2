#include "objects/article_game_calls.h"

namespace {
ArticleGameCalls g_ArticleGameNoLayer;
ArticleGameCalls* g_ArticleGameCalls = &g_ArticleGameNoLayer;
}  // namespace

void ArticleGlobals_SetGameCalls(ArticleGameCalls* calls) {
    g_ArticleGameCalls = calls != nullptr ? calls : &g_ArticleGameNoLayer;
}

void ArticleGlobals_Reset() { g_ArticleGameCalls->ResetGlobals(); }
void ArticleGlobals_ClearBoostFlag() { g_ArticleGameCalls->ClearBoostFlag(); }
