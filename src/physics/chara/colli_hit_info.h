// The hit message of the character collision layer, and the receiver interface that collision
// parts' listeners and background-set owners implement.
#pragma once

#include <cstdint>

class CCharaCollision;

enum ColliHitKind : int32_t {
    COLLI_HIT_ATTACK = 0,
    COLLI_HIT_BODY = 1,
    COLLI_HIT_BG_SPHERE = 3,
    COLLI_HIT_AIM = 4,
    COLLI_HIT_GROUND = 5,
};

// Kinds 0, 3, 4, 5 use sender to backDirection; a body contact (kind 1) uses only other and push.
struct ColliHitInfo {
    int32_t kind = 0;
    int32_t sender = 0;
    int32_t noPoint = 1;  // 0 only with both a hit point and a back direction
    float direction[3] = {0, 0, 0};
    int32_t part = -1;     // joint index of the hit shape, -1 for a sphere blast
    int32_t partData = 0;  // first word of the joint parameter entry
    float hitPoint[3] = {0, 0, 0};
    float backDirection[3] = {0, 0, 0};
    CCharaCollision* other = nullptr;
    float push[3] = {0, 0, 0};

    void SetKindAndPoint(int32_t hitKind, const float point[3]);
};

// Whoever receives hit messages; the result is the result of the delivery.
class ColliHitListener {
public:
    virtual int32_t OnHit(ColliHitInfo* info) = 0;

protected:
    ~ColliHitListener() = default;
};

// The two five-word notices that accompany hits ({1, sender, point} and {2, unset, point}).
struct ColliHitNotice {
    int32_t kind;
    int32_t sender;
    float point[3];

    static ColliHitNotice Sender(int32_t sender, const float point[3]);
    static ColliHitNotice Point(const float point[3]);
};
