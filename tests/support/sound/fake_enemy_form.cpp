/*
 * Answers the matrix queries of the fake enemy and its form with pure translations taken from
 * vectors the test sets.
 */
#include "support/sound/fake_enemy_form.h"

#include "scenegfx/math/ka_matrix.h"

namespace testsupport {

namespace {
void FakeTranslation(KaMatrix* out, const KaVector& at) {
    KaMatrixIdentity(out);
    // The translation goes into elements 12 to 14; at.w is not read.
    out->m[12] = at.x;
    out->m[13] = at.y;
    out->m[14] = at.z;
}
}  // namespace

void FakeEnemy::GetWorldMatrix(KaMatrix* out) const {
    FakeTranslation(out, position);
}

void FakeEnemyForm::GetBodyPartWorldMatrix(int32_t part, KaMatrix* out) {
    FakeTranslation(out, part == 1 ? bodyPartOffset : KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

}  // namespace testsupport
