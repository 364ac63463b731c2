// The background collision's global state, shared by its builders and its queries.
#pragma once

#include <map>

#include "physics/chara/bg_colli.h"

namespace bgcolli {

struct QueryResult {
    KaVector hitPoint{0, 0, 0, 1};
    KaVector normal{0, 0, 0, 0};
    KaVector contactPoint{0, 0, 0, 1};
    float fraction = 0.0f;
    int32_t attribute = 0;
    ColliHitListener* owner = nullptr;
};

struct State {
    std::map<int32_t, BgColliSet*> sets;
    int32_t movableCounter = 0;
    int32_t frameCounter = 0;
    QueryResult result;
    // The strip builder's previous two vertices.
    KaVector previous1{0, 0, 0, 1};
    KaVector previous2{0, 0, 0, 1};
};

State& Global();
void FreeSet(BgColliSet* set);
inline bool IsFrameKey(int32_t key) { return key >= BG_COLLI_FRAME_KEY_BASE && key <= BG_COLLI_FRAME_KEY_LAST; }

// Builds a set from a payload with the build matrix; null (after a message) when the payload is
// malformed.
BgColliSet* BuildSetFromItem(int32_t bank, int32_t item, const KaMatrix& build);
// Adds the next strip vertex V (list index j within its strip) to the group.
void AddStripVertex(BgColliGroup* group, const KaVector& v, int64_t j, int32_t attribute);

}  // namespace bgcolli
