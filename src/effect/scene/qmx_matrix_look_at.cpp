#include "effect/scene/qmx_matrix_look_at.h"

void QmxMatrixLookAt(QmxMatrix* out, const QmxVector* eye, const QmxVector* target, const QmxVector* up) {
    QmxVector z = qmx::NormalizedUnlessZeroOrUnit(qmx::Sub(*eye, *target));
    QmxVector x = qmx::NormalizedUnlessZeroOrUnit(qmx::Cross(*up, z));
    QmxVector y = qmx::Cross(z, x);
    float(&m)[4][4] = out->m;
    m[0][0] = x.x, m[0][1] = y.x, m[0][2] = z.x, m[0][3] = 0.0f;
    m[1][0] = x.y, m[1][1] = y.y, m[1][2] = z.y, m[1][3] = 0.0f;
    m[2][0] = x.z, m[2][1] = y.z, m[2][2] = z.z, m[2][3] = 0.0f;
    m[3][0] = -qmx::Dot(x, *eye);
    m[3][1] = -qmx::Dot(y, *eye);
    m[3][2] = -qmx::Dot(z, *eye);
    m[3][3] = 1.0f;
}
