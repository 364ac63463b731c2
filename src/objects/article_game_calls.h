// The article layer's globals the game manager resets at game start, scene start and game end.
// The calls reach the article layer's own values unless a test installs a recorder.
#pragma once

class ArticleGameCalls {
public:
    virtual ~ArticleGameCalls() = default;
    // The need-divide flag and the safe energy id of a new play; the camera collision forgotten.
    virtual void ResetGlobals();
    // No article keeps a boost flag: nothing to clear.
    virtual void ClearBoostFlag() {}
};

// Null restores the article layer's own answers.
void ArticleGlobals_SetGameCalls(ArticleGameCalls* calls);
ArticleGameCalls* ArticleGlobals_GetGameCalls();

// Resets the two article-layer globals of a new game.
void ArticleGlobals_Reset();
// Clears the article layer's boost flag (a scene starts, the game ends).
void ArticleGlobals_ClearBoostFlag();
