/*
 * Copies points by value into hit messages and notices; SetKindAndPoint leaves noPoint and the
 * remaining message fields as they were.
 */
#include "physics/chara/colli_hit_info.h"

void ColliHitInfo::SetKindAndPoint(int32_t hitKind, const float point[3]) {
    kind = hitKind;
    for (int i = 0; i < 3; ++i) hitPoint[i] = point[i];
}

ColliHitNotice ColliHitNotice::Sender(int32_t sender, const float point[3]) {
    return {1, sender, {point[0], point[1], point[2]}};
}

ColliHitNotice ColliHitNotice::Point(const float point[3]) {
    return {2, 0, {point[0], point[1], point[2]}};
}
