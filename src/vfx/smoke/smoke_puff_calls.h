// One smoke puff of a trail, as the player's gun trail asks for it. The smoke manager takes the
// requests while it lives (tests install a recorder); without it no puff is made.
#pragma once

#include "scenegfx/math/ka_math_types.h"

struct SmokePuffRequest {
    KaVector position;
    KaVector direction;
    float life;
    float width;
    float widthSpeed;
    float widthMax;
    float rayOffsetX;
    float rayOffsetY;
    float rayOffsetSpeed;
    float alpha;
};

class SmokePuffCalls {
public:
    virtual ~SmokePuffCalls() = default;
    virtual void AddSmokePuff(const SmokePuffRequest& request) = 0;
};

void SmokeMgr_SetPuffCalls(SmokePuffCalls* calls);
SmokePuffCalls* SmokeMgr_GetPuffCalls();  // null while none is installed
void SmokeMgr_AddSmokePuff(const SmokePuffRequest& request);
