/*
 * Records where a node has been and lays the trail out as a two-sided strip of vertices. Update
 * drives it: it reads the translation of the world matrix, pushes it onto the front of m_History
 * once per whole unit of accumulated time, then calls BuildGeometry for positions and WriteColours
 * for alpha and texture coordinates. BuildGeometry starts with Resample, which fills m_Points and
 * sets the vertex count that the later steps and Draw rely on, so that order must hold. Index 0 is
 * the head in both arrays.
 */
#include "effect/scene/qdt_2d_locus_belt.h"

#include <cmath>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/draw/qmx_vertex_format.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_interpolation.h"

namespace {

constexpr uint32_t kBeltFormatPCT = 2;
constexpr uint32_t kBeltStrip = 1;
// Points closer than this count as the same place: no movement in Update, no usable direction in
// BuildGeometry.
constexpr float kBeltEpsilon = 1e-7f;
// Counts come from data; beyond this the record is refused rather than sized.
constexpr int64_t kBeltMaxEntries = int64_t(1) << 16;

float BeltLength(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

// A vector of squared length 0 or 1 is used as it is.
void BeltNormalise(float* x, float* y, float* z) {
    const float sq = *x * *x + *y * *y + *z * *z;
    if (sq == 0.0f || sq == 1.0f) return;
    const float l = std::sqrt(sq);
    *x /= l, *y /= l, *z /= l;
}

// Twice the signed area of triangle a, b, c. The sign tells on which side of the line a-b the
// point c lies, which is what the twist check needs.
float BeltCross(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

uint32_t BeltAlpha(float alpha) {
    // The negated test sends NaN to 0 along with negative values. Both ends are clamped before the
    // cast because converting a float outside the range of uint32_t is undefined.
    if (!(alpha > 0.0f)) return 0;
    return alpha >= 255.0f ? 255u : uint32_t(alpha);
}

}  // namespace

Qdt2DLocusBelt::Qdt2DLocusBelt(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                               const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    if (!Build()) Fail();
}

// Also runs after a failed Build, when some of these members still hold their null defaults.
Qdt2DLocusBelt::~Qdt2DLocusBelt() {
    qmx::BufferFree(m_History);
    qmx::BufferFree(m_Points);
    m_History = m_Points = nullptr;
    FreeOwnTinyData();
    delete m_Spline;
    m_Spline = nullptr;
    delete m_Strip;
    m_Strip = nullptr;
    FreeWorldMatrix();
}

// Without a tiny-data slot the belt reads as frozen, so Update records nothing.
int32_t Qdt2DLocusBelt::State() const {
    const QmVariant* tiny = GetTinyData();
    return tiny != nullptr ? tiny[0].GetInt() : QDT_BELT_FROZEN;
}

void Qdt2DLocusBelt::SetState(int32_t state) {
    if (QmVariant* tiny = GetTinyData()) tiny[0].SetInt(state);
}

bool Qdt2DLocusBelt::Build() {
    // Starting in reset makes the first Update fill the zeroed history with the node's real
    // position; otherwise the trail would begin at the origin.
    MakeOwnTinyData(1)[0].SetInt(QDT_BELT_RESET);
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    m_Info = TypeRecord<_qdt2DLocusBeltInfo>();
    if (m_Material == nullptr || m_Texture == nullptr || m_Info == nullptr) return false;
    const int64_t length = m_Info->historyLength;
    int64_t segments = m_Info->segments;
    // With N = 10 and D = 20 this gives 9 segments, hence 10 points and 20 vertices. N = 1 gives 0
    // segments and is refused below.
    if (m_Info->resampleMode != 1 && segments >= length) segments = length - 1;
    // Segment counts and history lengths divide below: a record that makes them 0 or negative
    // (or too large to size) is refused.
    if (length < 1 || length > kBeltMaxEntries || segments < 1 || segments > kBeltMaxEntries) return false;
    m_Length = int32_t(length);
    m_Segments = int32_t(segments);
    const uint32_t points = uint32_t(segments + 1);
    const uint32_t vertices = 2 * points;
    m_VerticesInUse = int32_t(vertices);
    m_Strip = new QmxQdtPrimitive(this, kBeltFormatPCT, vertices, kBeltStrip, QMX_DRAW_SCREEN);
    if (m_Strip->IsFailed() || m_Strip->GetPrimitive() == nullptr) return false;
    m_Accessor = m_Strip->GetPrimitive()->GetAccessorPCT();
    m_History = static_cast<Entry*>(qmx::BufferAllocZero(size_t(length) * sizeof(Entry)));
    m_Points = static_cast<Entry*>(qmx::BufferAllocZero(size_t(points) * sizeof(Entry)));
    if (m_Accessor == nullptr || m_History == nullptr || m_Points == nullptr) return false;
    const float uStep = m_Info->textureRepeat / float(segments);
    for (uint32_t k = 0; k < points; ++k) {
        const float u = float(k) * uStep;
        m_Accessor->SetVertex(2 * k, 0.0f, 0.0f, m_Info->z, 0xFFFFFFFFu, u, 0.0f);
        m_Accessor->SetVertex(2 * k + 1, 0.0f, 0.0f, m_Info->z, 0xFFFFFFFFu, u, 1.0f);
    }
    // Change of half width per point. Head 20, tail 0 and 10 segments give -1, so the half width
    // runs from 10 at point 0 to 0 at point 10.
    m_HalfWidthStep = (m_Info->tailWidth - m_Info->headWidth) * 0.5f / float(segments);
    // The subtraction is done in 64 bits so that extreme alpha values from the record can't
    // overflow.
    m_AlphaStep = float(int64_t(m_Info->tailAlpha) - m_Info->headAlpha) / float(segments);
    if (m_Info->resampleMode == 1) {
        m_Spline = new QmxInterpolationKBSpline(m_Length);
        if (m_Length <= 2) m_Spline->Resize(m_Length);
    }
    return true;
}

void Qdt2DLocusBelt::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    const float next = m_Accumulator + GetTimeScale();
    ComputeWorldMatrix();
    ApplyMomentums();
    const QmxMatrix& world = *GetWorldMatrix();
    const Entry q{world.m[3][0], world.m[3][1], world.m[3][2], 0.0f};
    const int32_t state = State();
    // A belt that isn't frozen counts the updates in which the node stays at the head entry. After
    // more than m_Length of them it is reset, and since m_Still keeps growing, the reset repeats
    // on each update until the node moves. That holds m_Filled below 2, so a resting node shows no
    // belt.
    if (state != QDT_BELT_FROZEN &&
        BeltLength(q.x - m_History[0].x, q.y - m_History[0].y, q.z - m_History[0].z) < kBeltEpsilon) {
        if (++m_Still > m_Length) SetState(QDT_BELT_RESET);
    } else {
        m_Still = 0;
    }
    if (State() == QDT_BELT_RESET) {
        m_Filled = 0;
        for (int32_t i = 0; i < m_Length; ++i) m_History[i] = q;
        SetState(QDT_BELT_RECORDING);
    }
    // True when this update reaches the next whole number. From 0.75 a time scale of 0.5 gives
    // 1.25 and records; the next update, 1.25 to 1.75, doesn't. A time scale of 3 still adds one
    // entry, not three.
    if (next - std::floor(m_Accumulator) >= 1.0f && state != QDT_BELT_FROZEN) {
        // Runs from the tail to the front so that each entry is copied before it is overwritten.
        for (int32_t i = m_Length - 1; i >= 1; --i) m_History[i] = m_History[i - 1];
        if (m_Filled < m_Length) ++m_Filled;
        // While draining, entry 0 keeps its old value and the shift copies it down the array, so
        // the tail closes up on the head.
        if (State() == QDT_BELT_RECORDING) m_History[0] = q;
    }
    // One entry has no direction. BuildGeometry must come before WriteColours, which reads the
    // vertex count set there.
    if (m_Filled > 1) {
        BuildGeometry();
        WriteColours();
        m_Strip->GetPrimitive()->Prepare();
    }
    m_Accumulator = next;
}

// Turns the m_Filled recorded entries into the points to draw. Needs at least two entries, since
// span is a divisor and the head direction is taken from points 0 and 1.
void Qdt2DLocusBelt::Resample() {
    const int32_t points = m_Segments + 1;
    const float span = float(m_Filled - 1);
    m_VerticesInUse = 2 * points;
    if (m_Info->resampleMode == 1) {
        m_Spline->SetPoints(nullptr, m_Filled);
        for (int32_t i = 0; i < m_Filled; ++i)
            m_Spline->SetPoint(i, float(i), m_History[i].x, m_History[i].y, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        m_Spline->Prepare();
        m_Points[0] = m_History[0];
        for (int32_t j = 1; j + 1 < points; ++j) {
            Entry& p = m_Points[j];
            // Supplies z and w from the head; Evaluate then replaces x and y.
            p = m_History[0];
            // The curve parameter is the history index. With 5 entries and 8 segments, point 2
            // falls at 2 * 4 / 8 = 1, on entry 1.
            m_Spline->Evaluate(float(j) * span / float(m_Segments), &p.x, &p.y, nullptr);
        }
    } else if (points == m_Length) {
        // D was clamped to N - 1: the history is the belt, as far as it is filled.
        for (int32_t i = 0; i < m_Length; ++i) m_Points[i] = m_History[i];
        // Entries past m_Filled are copied but not drawn. With 4 of 10 filled, 8 vertices are used
        // and both steps are spread over 3 gaps, so the short belt still reaches the tail width.
        m_VerticesInUse = 2 * m_Filled;
        m_HalfWidthStep = (m_Info->tailWidth - m_Info->headWidth) * 0.5f / span;
        m_AlphaStep = float(int64_t(m_Info->tailAlpha) - m_Info->headAlpha) / span;
        return;
    } else {
        m_Points[0] = m_History[0];
        for (int32_t j = 1; j + 1 < points; ++j) {
            // With 7 entries and 4 segments, point 1 gets t = 1.5, halfway between entries 1 and
            // 2. The loop leaves out the last point, so t stays below span and i + 1 is a filled
            // entry.
            const float t = float(j) / float(m_Segments) * span;
            const int32_t i = int32_t(std::floor(t));
            const float f = t - float(i);
            const Entry& a = m_History[i];
            const Entry& b = m_History[i + 1];
            m_Points[j] = {a.x * (1.0f - f) + b.x * f, a.y * (1.0f - f) + b.y * f, a.z * (1.0f - f) + b.z * f, 0.0f};
        }
    }
    // The tail is copied directly, so it lies exactly on the oldest entry in use.
    m_Points[points - 1] = m_History[m_Filled - 1];
}

void Qdt2DLocusBelt::BuildGeometry() {
    Resample();
    const int32_t used = m_VerticesInUse / 2;
    const float z = m_Info->z;
    float b = m_Info->headWidth * 0.5f;
    {
        const float dx = m_Points[0].x - m_Points[1].x, dy = m_Points[0].y - m_Points[1].y;
        const float dz = m_Points[0].z - m_Points[1].z;
        // When the first two points coincide, m_Side keeps the value from an earlier update, so
        // the head doesn't lose its width.
        if (BeltLength(dx, dy, dz) > kBeltEpsilon) {
            // The head direction turned by a right angle. A head moving by (5, 0) gives the side
            // (0, -1), then scaled by half the head width.
            float nx = dy, ny = -dx, nz = 0.0f;
            BeltNormalise(&nx, &ny, &nz);
            m_Side[0] = nx * b, m_Side[1] = ny * b, m_Side[2] = 0.0f;
        }
        m_Accessor->SetPosition(0, m_Points[0].x + m_Side[0], m_Points[0].y + m_Side[1], z);
        m_Accessor->SetPosition(1, m_Points[0].x - m_Side[0], m_Points[0].y - m_Side[1], z);
    }
    float sign = 1.0f;
    // Later points scale a unit side vector by their own half width.
    float side[2] = {m_Side[0], m_Side[1]}, flat = 0.0f;
    BeltNormalise(&side[0], &side[1], &flat);
    for (int32_t i = 1; i < used; ++i) {
        const Entry& p = m_Points[i];
        const Entry& prev = m_Points[i - 1];
        float ex = prev.x - p.x, ey = prev.y - p.y, ez = prev.z - p.z;
        // An inner point uses the sum of the segments before and after it, so the strip bends
        // evenly at a corner.
        if (i < used - 1 && BeltLength(ex, ey, ez) > kBeltEpsilon) {
            const Entry& after = m_Points[i + 1];
            const float fx = p.x - after.x, fy = p.y - after.y, fz = p.z - after.z;
            float hx = ex, hy = ey, hz = ez, gx = fx, gy = fy, gz = fz;
            BeltNormalise(&hx, &hy, &hz);
            BeltNormalise(&gx, &gy, &gz);
            // When the path turns back by a right angle or more, the next segment is subtracted
            // instead. For (5, 0) followed by (-5, 0) the sum would be zero, while the difference
            // (10, 0) still gives a direction.
            if (gx * hx + gy * hy + gz * hz > 0.0f) ex += fx, ey += fy, ez += fz;
            else ex -= fx, ey -= fy, ez -= fz;
        }
        // Coincident points keep the side of the previous point.
        if (BeltLength(ex, ey, ez) > kBeltEpsilon) {
            float nx = ey * sign, ny = -ex * sign, nz = 0.0f;
            BeltNormalise(&nx, &ny, &nz);
            side[0] = nx, side[1] = ny;
        }
        b += m_HalfWidthStep;
        const uint32_t c = uint32_t(2 * i), e = c + 1;
        m_Accessor->SetPosition(c, p.x + side[0] * b, p.y + side[1] * b, z);
        m_Accessor->SetPosition(e, p.x - side[0] * b, p.y - side[1] * b, z);
        // Twist check: edges qa-qc and qb-qe crossing means the quad folded over.
        const float ax = m_Accessor->GetX(c - 2), ay = m_Accessor->GetY(c - 2);
        const float bx = m_Accessor->GetX(c - 1), by = m_Accessor->GetY(c - 1);
        const float cx = m_Accessor->GetX(c), cy = m_Accessor->GetY(c);
        const float qx = m_Accessor->GetX(e), qy = m_Accessor->GetY(e);
        // Each test asks whether one edge's line separates the ends of the other edge. Both must
        // hold, since one alone proves only that a line, not the edge itself, passes between them.
        const bool apart1 = BeltCross(ax, ay, cx, cy, qx, qy) * BeltCross(ax, ay, cx, cy, bx, by) < 0.0f;
        const bool apart2 = BeltCross(bx, by, qx, qy, ax, ay) * BeltCross(bx, by, qx, qy, cx, cy) < 0.0f;
        if (apart1 && apart2) {
            // Swapping the pair unfolds the quad. Flipping sign carries the swap on to the
            // following points, which would otherwise fold against this one.
            m_Accessor->SetPosition(c, qx, qy, z);
            m_Accessor->SetPosition(e, cx, cy, z);
            sign = -sign;
        }
    }
}

void Qdt2DLocusBelt::WriteColours() {
    const uint32_t mc = m_Material->GetColor();
    const float* r = m_Texture->m_Values;
    const int32_t pairs = m_VerticesInUse / 2;
    // The repeat multiplies the width of the texture rectangle. For u from 0 to 1, a repeat of 2
    // and 5 pairs, the step is 0.5 and the last pair gets u = 2.
    const float step = pairs > 1 ? (r[2] - r[0]) / float(pairs - 1) * m_Info->textureRepeat : 0.0f;
    float alpha = float(m_Info->headAlpha);
    for (int32_t k = 0; k < pairs; ++k) {
        const bool last = k == pairs - 1;
        // The last pair takes the tail alpha directly, so rounding in the summed steps can't shift
        // it.
        const uint32_t a = last ? BeltAlpha(float(m_Info->tailAlpha)) : BeltAlpha(std::trunc(alpha));
        // The material's alpha scales the belt's: 128 * 127 / 255 gives 63. Red, green and blue
        // come from the material unchanged.
        const uint32_t colour = (mc & 0x00FFFFFFu) | (((mc >> 24) * a / 255u) << 24);
        const float u = r[0] + float(k) * step;
        m_Accessor->SetColor(uint32_t(2 * k), colour);
        m_Accessor->SetColor(uint32_t(2 * k + 1), colour);
        m_Accessor->SetTexCoord(uint32_t(2 * k), u, r[1]);
        m_Accessor->SetTexCoord(uint32_t(2 * k + 1), u, r[3]);
        alpha += m_AlphaStep;
    }
}

void Qdt2DLocusBelt::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    // Build already sets a full vertex count while all positions are still 0, so the fill level
    // decides whether there is anything to draw.
    if (IsFailed() || m_Filled < 2) return;
    m_Strip->GetPrimitive()->SetDrawRange(0, m_VerticesInUse);
    m_Strip->Draw(sorter, nullptr, passCode);
}
