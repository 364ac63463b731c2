/*
 * Turns each debug shape into local-space vertices that Shape draws at once and throws away. A
 * shape that needs its own placement pushes a matrix, edits the new stack top in place, draws and
 * pops again, so each successful push needs its pop before the return. Matrices act on row
 * vectors, with the translation in the fourth row, and 65536 angle units make a full turn.
 */
#include "effect/core/draw/qmx_debug_draw.h"

#include <cmath>
#include <initializer_list>

#include "effect/core/draw/qmx_debug_draw_shared.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/draw/qmx_vertex_format.h"

namespace qmxdebugdraw {

namespace {


// rotation x M for a 3x3 rotation in rows.
void PreMultiply(QmxMatrix* m, const float r[3][3]) {
    // The product is collected apart first, since every row of it needs all three old rows. Row 3,
    // the translation, is left alone, so the turn happens about the matrix's own origin.
    float rows[3][4];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) rows[i][j] = r[i][0] * m->m[0][j] + r[i][1] * m->m[1][j] + r[i][2] * m->m[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m->m[i][j] = rows[i][j];
}

}  // namespace

uint32_t EnvColour() {
    return g_QmxEnv != nullptr ? g_QmxEnv->GetDebugColor() : 0xFFFFFFFFu;
}

void SetEnvColour(uint32_t colour) {
    if (g_QmxEnv != nullptr) g_QmxEnv->SetDebugColor(colour);
}

QmxMatrix* EnvTop() {
    return g_QmxEnv != nullptr ? g_QmxEnv->GetMatrixTop() : nullptr;
}

QmxMatrix* Push() {
    return g_QmxEnv != nullptr ? g_QmxEnv->PushMatrix() : nullptr;
}

void Pop() {
    if (g_QmxEnv != nullptr) g_QmxEnv->PopMatrix();
}

void TurnX(QmxMatrix* m, int32_t angle) {
    const float c = QmxCosAngle(angle), s = QmxSinAngle(angle);
    const float r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    PreMultiply(m, r);
}

void TurnY(QmxMatrix* m, int32_t angle) {
    const float c = QmxCosAngle(angle), s = QmxSinAngle(angle);
    const float r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    PreMultiply(m, r);
}

bool FitsArena(uint64_t count) {
    return count * QmxGetVertexFormatInfo(0).stride <= QMX_ARENA_SIZE;
}

}  // namespace qmxdebugdraw

namespace dd = qmxdebugdraw;

int32_t QmxDrawLine3D(const QmxVector* from, const QmxVector* to) {
    if (from == nullptr || to == nullptr) return 0;
    return dd::Shape(dd::EnvColour(), 2, QMX_KIND_LINE_STRIP, 0, nullptr, [&](QmxDynamicPrimitive* p) {
        p->AddP(from->x, from->y, from->z);
        p->AddP(to->x, to->y, to->z);
    });
}

// Draws the shaft, then a four-sided head with its tip at `to`: size 6 puts the base 6 behind the
// tip and its corners 1.5 from the axis. The shaft call also does the null check.
int32_t QmxDrawArrow3D(const QmxVector* from, const QmxVector* to, float size) {
    if (QmxDrawLine3D(from, to) == 0) return 0;
    const float dx = to->x - from->x, dy = to->y - from->y, dz = to->z - from->z;
    const float r = size * 0.25f;
    // 10430.378 is 65536 / 2 pi, radians to angle units. Pitch is negated because a positive TurnX
    // tips +z towards -y.
    const auto yaw = static_cast<int32_t>(std::atan2(dx, dz) * 10430.378f);
    const auto pitch = static_cast<int32_t>(-std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * 10430.378f);
    QmxMatrix* m = dd::Push();
    if (m == nullptr) return 0;
    // Moves the origin to the tip, before the turns change the rows that carry `to` into the outer
    // space. Each turn is multiplied in front, so the head is pitched first and yawed second,
    // although the calls run the other way.
    for (int j = 0; j < 4; ++j) m->m[3][j] = to->x * m->m[0][j] + to->y * m->m[1][j] + to->z * m->m[2][j] + m->m[3][j];
    m->m[3][3] = 1.0f;
    if (yaw != 0) dd::TurnY(m, yaw);
    if (pitch != 0) dd::TurnX(m, pitch);
    dd::Shape(dd::EnvColour(), 10, QMX_KIND_TRIANGLE_STRIP, 0, nullptr, [&](QmxDynamicPrimitive* p) {
        // Tip and rim alternate: four pairs at 0, 16384, 32768 and 49152, then the first pair
        // again to close the head, which makes the 10 vertices.
        for (int32_t a = 0; a < 65536; a += dd::kQuarterTurn) {
            p->AddP(0, 0, 0);
            p->AddP(QmxSinAngle(a) * r, QmxCosAngle(a) * r, -size);
        }
        p->AddP(0, 0, 0);
        p->AddP(0, r, -size);
    });
    dd::Pop();
    return 1;
}

// The arrows read their colour from the environment, so it is changed for each axis and put back
// at the end. Each arrow pushes another matrix on top of this one.
int32_t QmxDrawAxes(const QmxMatrix* matrix, float length) {
    if (matrix == nullptr) return 0;
    const uint32_t saved = dd::EnvColour();
    QmxMatrix* m = dd::Push();
    if (m == nullptr) return 0;
    *m = *matrix;
    const float h = length / 2;
    struct Axis {
        uint32_t colour;
        QmxVector from, to;
    };
    const Axis axes[3] = {{0xFFFF0000u, {-h, 0, 0, 0}, {h, 0, 0, 0}},
                          {0xFF00FF00u, {0, -h, 0, 0}, {0, h, 0, 0}},
                          {0xFF0000FFu, {0, 0, -h, 0}, {0, 0, h, 0}}};
    for (const Axis& axis : axes) {
        dd::SetEnvColour(axis.colour);
        QmxDrawArrow3D(&axis.from, &axis.to, 6.0f);
    }
    dd::Pop();
    dd::SetEnvColour(saved);
    return 1;
}

int32_t QmxDrawCircle(float radius, int32_t segments, uint32_t colour) {
    if (segments < 2) return 0;
    // The division truncates: 7 segments give a step of 9362, and 7 x 9362 = 65534 is short of a
    // full turn. The closing vertex is therefore placed at angle 0, exactly on the first.
    const int32_t step = 65536 / segments;
    return dd::Shape(colour, uint64_t(segments) + 1, QMX_KIND_LINE_STRIP, 0, nullptr,
                     [&](QmxDynamicPrimitive* p) {
                         for (int32_t k = 0; k < segments; ++k) {
                             const int32_t a = k * step;
                             p->AddP(QmxSinAngle(a) * radius, QmxCosAngle(a) * radius, 0);
                         }
                         p->AddP(0, radius, 0);
                     });
}

int32_t QmxDrawRings(float radius, int32_t segments) {
    const uint32_t saved = dd::EnvColour();
    struct Ring {
        uint32_t colour;
        int axis;  // 0 about X, 1 none, 2 about Y
    };
    static constexpr Ring kRings[3] = {{0xB4FF0000u, 0}, {0xB400FF00u, 1}, {0xB40000FFu, 2}};
    int32_t drawn = 0;
    // The circle lies in the local xy plane; the turns make it the xz ring for 0 and the yz ring
    // for 2. A failed push skips its ring and makes the result 0.
    for (const Ring& ring : kRings) {
        QmxMatrix* m = dd::Push();
        if (m == nullptr) continue;
        if (ring.axis == 0) dd::TurnX(m, dd::kQuarterTurn);
        if (ring.axis == 2) dd::TurnY(m, dd::kQuarterTurn);
        drawn += QmxDrawCircle(radius, segments, ring.colour);
        dd::Pop();
    }
    dd::SetEnvColour(saved);
    return drawn == 3 ? 1 : 0;
}

int32_t QmxDrawGrid(int32_t columns, int32_t rows, float cell, const QmxVector* centre) {
    if (columns <= 0 || rows <= 0) return 0;
    const float w = float(columns) * cell, h = float(rows) * cell;
    const float x0 = (centre != nullptr ? centre->x : 0.0f) - w / 2;
    const float y0 = (centre != nullptr ? centre->y : 0.0f) - h / 2;
    const float z = centre != nullptr ? centre->z : 0.0f;
    // rows + 1 lines across and columns + 1 lines up, two vertices each: 4 columns and 3 rows make
    // 9 lines and 18 vertices, 2 x 7 + 4.
    const uint64_t count = 2 * (uint64_t(columns) + uint64_t(rows)) + 4;
    return dd::Shape(dd::EnvColour(), count, QMX_KIND_LINE_LIST, 0, nullptr, [&](QmxDynamicPrimitive* p) {
        for (int32_t k = 0; k <= rows; ++k) {
            p->AddP(x0, y0 + float(k) * cell, z);
            p->AddP(x0 + w, y0 + float(k) * cell, z);
        }
        for (int32_t k = 0; k <= columns; ++k) {
            p->AddP(x0 + float(k) * cell, y0, z);
            p->AddP(x0 + float(k) * cell, y0 + h, z);
        }
    });
}

namespace {

// The centre is turned along with the grid: about Y, a centre of (1, 2, 3) ends up at (3, 2, -1)
// in the outer space.
int32_t DebugTurnedGrid(bool aboutY, int32_t columns, int32_t rows, float cell, const QmxVector* centre) {
    QmxMatrix* m = dd::Push();
    if (m == nullptr) return 0;
    if (aboutY) dd::TurnY(m, dd::kQuarterTurn);
    else dd::TurnX(m, dd::kQuarterTurn);
    const int32_t result = QmxDrawGrid(columns, rows, cell, centre);
    dd::Pop();
    return result;
}

}  // namespace

int32_t QmxDrawGridYZ(int32_t rows, int32_t columns, float cell, const QmxVector* centre) {
    return DebugTurnedGrid(true, columns, rows, cell, centre);
}

int32_t QmxDrawGridXZ(int32_t rows, int32_t columns, float cell, const QmxVector* centre) {
    return DebugTurnedGrid(false, columns, rows, cell, centre);
}

int32_t QmxDrawBox(float width, float height, float depth) {
    const float a = width / 2, b = height / 2, c = depth / 2;
    // One strip covers all six faces, so the order matters: the first eight vertices wrap y = b, z
    // = c and y = -b, and the rest go on round x = -a, z = -c and x = a.
    const float strip[16][3] = {{a, b, -c},   {-a, b, -c},  {a, b, c},   {-a, b, c},  {a, -b, c},  {-a, -b, c},
                                {a, -b, -c},  {-a, -b, -c}, {-a, -b, c}, {-a, b, c},  {-a, -b, -c}, {-a, b, -c},
                                {a, -b, -c},  {a, b, -c},   {a, -b, c},  {a, b, c}};
    return dd::Shape(dd::EnvColour(), 16, QMX_KIND_TRIANGLE_STRIP, 0, nullptr, [&](QmxDynamicPrimitive* p) {
        for (const auto& v : strip) p->AddP(v[0], v[1], v[2]);
    });
}

namespace {

// 182.04445 is 65536 / 360, and the fraction is dropped: 120 degrees give 21845. A full 360 wraps
// to 0.
int32_t DebugDegreesToUnits(float degrees) {
    while (degrees >= 360.0f) degrees -= 360.0f;
    return static_cast<int32_t>(degrees * 182.04445f);
}

}  // namespace

int32_t QmxDrawSphere(float radius, int32_t rings, int32_t segments) {
    if (rings < 2) rings = 2;
    if (segments < 3) segments = 3;
    const int32_t longitude = DebugDegreesToUnits(360.0f / float(segments));
    const int32_t latitude = DebugDegreesToUnits(180.0f / float(rings));
    // Each segment is a slice with two vertices at either pole and two on each of the rings - 1
    // circles between: 4 rings and 8 segments take 10 x 8 = 80.
    const uint64_t count = (2 * uint64_t(rings) + 2) * uint64_t(segments);
    return dd::Shape(dd::EnvColour(), count, QMX_KIND_TRIANGLE_STRIP, 0, nullptr, [&](QmxDynamicPrimitive* p) {
        int32_t h = 0;
        for (int32_t s = 0; s < segments; ++s) {
            const int32_t t = h + longitude;
            // The doubled pole vertices make triangles without area, which let the single strip
            // jump from the bottom of one slice to the top of the next.
            p->AddP(0, radius, 0);
            p->AddP(0, radius, 0);
            for (int32_t k = 1; k < rings; ++k) {
                const float u = QmxSinAngle(k * latitude) * radius, v = QmxCosAngle(k * latitude) * radius;
                p->AddP(QmxSinAngle(h) * u, v, QmxCosAngle(h) * u);
                p->AddP(QmxSinAngle(t) * u, v, QmxCosAngle(t) * u);
            }
            p->AddP(0, -radius, 0);
            p->AddP(0, -radius, 0);
            h = t;
        }
    });
}

int32_t QmxDrawRect2D(float x, float y, float width, float height, uint32_t colour, const QmxMatrix* matrix) {
    return dd::Shape(colour, 4, QMX_KIND_TRIANGLE_STRIP, QMX_DRAW_SCREEN, matrix, [&](QmxDynamicPrimitive* p) {
        p->AddP(x, y, -1.0f);
        p->AddP(x, y + height, -1.0f);
        p->AddP(x + width, y, -1.0f);
        p->AddP(x + width, y + height, -1.0f);
    });
}

int32_t QmxDrawRect2D(float x, float y, float width, float height, uint32_t colour, const QmTextureList*, float z) {
    return dd::Shape(colour, 4, QMX_KIND_TRIANGLE_STRIP, QMX_DRAW_SCREEN, nullptr, [&](QmxDynamicPrimitive* p) {
        p->AddP(x, y, z);
        p->AddP(x, y + height, z);
        p->AddP(x + width, y, z);
        p->AddP(x + width, y + height, z);
    });
}

int32_t QmxDrawQuad2D(const QmxVector* corners, uint32_t colour, const QmxMatrix* matrix, float z) {
    if (corners == nullptr) return 0;
    return dd::Shape(colour, 4, QMX_KIND_TRIANGLE_STRIP, QMX_DRAW_SCREEN, matrix, [&](QmxDynamicPrimitive* p) {
        // Corners 2 and 3 swap because a strip needs a zigzag; in the order 0, 1, 2, 3 its two
        // triangles would overlap and leave part of the quadrilateral out.
        for (int i : {0, 1, 3, 2}) p->AddP(corners[i].x, corners[i].y, z);
    });
}

// The yaw and pitch that turn +z onto the direction, whatever its length: (0, 1, 0) gives a pitch
// of about -16384, and a zero vector gives 0 for both.
void QmxDirectionToAngles(int32_t* angles, const QmxVector* d) {
    if (angles == nullptr || d == nullptr) return;
    angles[0] = static_cast<int32_t>(-std::atan2(d->y, std::sqrt(d->x * d->x + d->z * d->z)) * 10430.378f);
    angles[1] = static_cast<int32_t>(std::atan2(d->x, d->z) * 10430.378f);
    angles[2] = 0;
}
