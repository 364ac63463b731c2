// The article layer's globals the game manager resets at game start, scene start and game end.
// The article layer registers itself as the target; without it every call does nothing.
#pragma once

class ArticleGameCalls {
public:
    virtual ~ArticleGameCalls() = default;
    virtual void ResetGlobals() {}
    virtual void ClearBoostFlag() {}
};

void ArticleGlobals_SetGameCalls(ArticleGameCalls* calls);

// Resets the two article-layer globals of a new game.
void ArticleGlobals_Reset();
// Clears the article layer's boost flag (a scene starts, the game ends).
void ArticleGlobals_ClearBoostFlag();
