/*
 * Answers where a body part sits: its node, and its offset matrix relative to that node.
 */
#include "enemy/soldier/soldier_body_part_table.h"

#include "scenegfx/math/ka_matrix.h"

int32_t SoldierBodyPartNode(BodyPartTableGetter table, int32_t part) {
    if (IsRawNodePart(part)) return part - kRawNodePartFirst;
    return table().GetPartNode(part);
}

void SoldierBodyPartOffsetMatrix(BodyPartTableGetter table, KaMatrix* out, int32_t part) {
    KaMatrixIdentity(out);
    if (IsRawNodePart(part)) return;
    float offset[4];
    int32_t angles[3];
    table().GetPartOffset(part, offset);
    table().GetPartAngles(part, angles);
    const KaVector move{offset[0], offset[1], offset[2], offset[3]};
    // Moving before turning keeps the offset unaffected by the part's own angles.
    KaMatrixTranslateSelf(out, &move);
    KaMatrixRotateZXYAngSelf(out, angles[0], angles[1], angles[2]);
}
