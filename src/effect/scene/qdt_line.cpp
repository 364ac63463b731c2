/*
 * Emits strands, each a trail of past positions behind a moving head, and draws them as ribbons
 * turned to the camera. Update emits on a timer, frees dead strands, then steps and counts the
 * rest; Draw sizes its batch from that count and walks the same list. The node owns the doubly
 * linked list, and each strand owns its history buffer. A strand that dies while stepping is only
 * marked, so it is still counted and drawn until the next sweep.
 */
#include "effect/scene/qdt_line.h"

#include <cmath>

#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_strand_shared.h"
#include "effect/scene/qmx_matrix_inverse_affine.h"

namespace {

constexpr uint32_t kLineTag = VoMakeTag("MPBE");
constexpr float kLineEndless = -1.0f;
constexpr float kLineShortDirection = 0.0001f;

float LineRandomAxis(float lo, float hi) {
    return QmxRandFloat(hi - lo) + lo;
}

// Per axis in the order z, y, x.
QmxVector LineRandomVector(const float* lo, const float* hi) {
    QmxVector v{0.0f, 0.0f, 0.0f, 0.0f};
    v.z = LineRandomAxis(lo[2], hi[2]);
    v.y = LineRandomAxis(lo[1], hi[1]);
    v.x = LineRandomAxis(lo[0], hi[0]);
    return v;
}

}  // namespace

void _qdtLineItem::Step(float dt) {
    age += dt;
    // With rate -0.5 and age 3 the scale is -0.5, which turns the strand back along its path; with
    // clamp set to 1 it stops at 0 instead.
    float scale = rate * age + 1.0f;
    if (clamp == 1 && scale <= 0.0f) scale = 0.0f;
    // The copy runs from the tail so that each point takes its neighbour's old position; running
    // from the head would spread one position over the whole trail.
    for (int32_t j = points - 1; j >= 1; --j) history[j] = history[j - 1];
    // Only the head is moved. With velocity 2, rate 0, acceleration 1, age 3 and dt 0.1 it
    // advances by (2 + 3) * 0.1 = 0.5.
    history[0].x += (velocity.x * scale + acceleration.x * age) * dt;
    history[0].y += (velocity.y * scale + acceleration.y * age) * dt;
    history[0].z += (velocity.z * scale + acceleration.z * age) * dt;
    life -= dt;
    if (life <= 0.0f) dead = 1;
}

QdtLine::QdtLine(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    SetTag(kLineTag);
    if (IsFailed()) return;
    m_Material = FindMaterial(0);
    m_Info = TypeRecord<_qdtLineInfo>();
    // A strand of fewer than two points has no ribbon tangent: such records are refused.
    if (m_Material == nullptr || m_Info == nullptr || m_Info->points < 2 ||
        (m_Info->colorKeyCount > 0 && !m_Info->colorKeys)) {
        Fail();
        return;
    }
    m_Keys = m_Info->colorKeys.get();
    m_Primitive = qmxstrand::MakeDynamicPrimitive(this);
    if (m_Primitive == nullptr) {
        Fail();
        return;
    }
    for (uint32_t i = 0; i < m_Info->colorKeyCount; ++i) m_CurveLength += m_Keys[i].duration;
    // The timer starts full, so the first update can emit without waiting for an interval.
    m_EmissionTimer = m_Info->interval;
}

QdtLine::~QdtLine() {
    // Marking every strand dead lets the sweep empty the whole list.
    for (_qdtLineItem* s = m_Strands; s != nullptr; s = s->next) s->dead = 1;
    SweepStrands();
    delete m_Primitive;
    m_Primitive = nullptr;
    FreeWorldMatrix();
}

void QdtLine::FreeStrand(_qdtLineItem* strand) {
    // The history goes first, because its pointer is read from the strand.
    qmx::BufferFree(strand->history);
    qmx::BufferFree(strand);
}

void QdtLine::SweepStrands() {
    _qdtLineItem* s = m_Strands;
    while (s != nullptr) {
        // The successor is read before the strand may be freed.
        _qdtLineItem* next = s->next;
        if (s->dead != 0) {
            if (s->prev != nullptr) s->prev->next = next;
            else m_Strands = next;
            if (next != nullptr) next->prev = s->prev;
            FreeStrand(s);
        }
        s = next;
    }
}

QmxVector QdtLine::EmitterOrigin() const {
    const float* o = m_Info->origin;
    if (m_Info->cameraRelative == 0) return {o[0], o[1], o[2], 0.0f};
    const QmxVector position = qmxstrand::CameraPosition();
    const QmxVector view = qmxstrand::Normalized(qmx::Sub(qmxstrand::CameraTarget(), position));
    // The right vector is level and at right angles to the view: looking along (0, 0, -1) it is
    // (1, 0, 0). The origin's x runs along it, y along the world's y axis, and a negative z puts
    // the origin ahead of the camera.
    const QmxVector right = qmxstrand::Normalized({-view.z, 0.0f, view.x, 0.0f});
    QmxVector p = qmx::AddScaled(position, right, o[0]);
    p.y += o[1];
    return qmx::AddScaled(p, view, -o[2]);
}

// Shape 1 lies on a sphere, 2 fills a box, 3 lies on a box's faces, 4 is a half sphere towards
// positive y, and 5 to 7 are rings in the xy, yz and xz planes. Other values fill a sphere, denser
// towards its centre because the radius itself is drawn evenly.
QmxVector QdtLine::StartPoint(const QmxVector& o) const {
    const _qdtLineInfo& in = *m_Info;
    QmxVector s = o;
    switch (in.emitterShape) {
    case 1:
        return qmx::AddScaled(o, qmxstrand::RandomDirection(), in.radius);
    case 2:
    case 3: {
        const int32_t face = in.emitterShape == 3 ? QmxRandInt(5) : -1;
        float* axis[3] = {&s.x, &s.y, &s.z};
        for (int a = 0; a < 3; ++a) {
            // face / 2 picks the axis held at a face and face % 2 the side: face 3 pins y at minus
            // half the box. The other two axes are spread over the full edge, centred on the
            // origin.
            if (face >= 0 && face / 2 == a) {
                *axis[a] += (face % 2 == 0 ? 0.5f : -0.5f) * in.box[a];
                continue;
            }
            *axis[a] = *axis[a] - in.box[a] / 2.0f + QmxRandFloat(in.box[a]);
        }
        return s;
    }
    case 4: {
        const QmxVector d = qmxstrand::RandomDirection();
        const float r = QmxRandFloatRange(in.radiusMin, in.radiusMax);
        // The absolute value folds the lower half of the sphere onto the upper one.
        return {o.x + r * d.x, o.y + std::fabs(r * d.y), o.z + r * d.z, 0.0f};
    }
    case 5:
    case 6:
    case 7: {
        const float r = QmxRandFloatRange(in.radiusMin, in.radiusMax);
        float sine = 0.0f, cosine = 1.0f;
        QmxSinCosAngle(QmxRandInt(0xFFFE), &sine, &cosine);
        if (in.emitterShape == 5) return {o.x + r * cosine, o.y + r * sine, o.z, 0.0f};
        if (in.emitterShape == 6) return {o.x, o.y + r * cosine, o.z + r * sine, 0.0f};
        return {o.x + r * cosine, o.y, o.z - r * sine, 0.0f};
    }
    default: {
        const float r = QmxRandFloat(in.radius);
        return qmx::AddScaled(o, qmxstrand::RandomDirection(), r);
    }
    }
}

QmxVector QdtLine::StartVelocity(const QmxVector& start, const QmxVector& o) const {
    const _qdtLineInfo& in = *m_Info;
    if (in.velocityMode == 0) return LineRandomVector(in.velocityMin, in.velocityMax);
    // Other modes than 0 and 1 leave no velocity: the strand starts at rest.
    if (in.velocityMode != 1) return {0.0f, 0.0f, 0.0f, 0.0f};
    const float speed = LineRandomAxis(in.speedMin, in.speedMax);
    QmxVector d = qmxstrand::Normalized(qmx::Sub(start, o));
    // A start point on the origin itself gives no outward direction, so a random one is used.
    if (qmxstrand::Length(d) < kLineShortDirection) d = qmxstrand::RandomDirection();
    return qmx::Scale(d, speed);
}

bool QdtLine::EmitStrand() {
    const _qdtLineInfo& in = *m_Info;
    const QmxVector o = EmitterOrigin();
    QmxVector s = StartPoint(o);
    // The velocity is worked out before the world matrix is applied, while the start point and the
    // origin are still in the same space.
    QmxVector v = StartVelocity(s, o);
    const QmxMatrix* world = GetWorldMatrix();
    // Mode 1 turns only the velocity, mode 2 moves only the start point and mode 3 does both. The
    // acceleration is used as drawn in every mode.
    if (world != nullptr && (in.coordinateMode == 1 || in.coordinateMode == 3)) v = qmxstrand::Rotate(v, *world);
    if (world != nullptr && (in.coordinateMode == 2 || in.coordinateMode == 3)) s = qmxstrand::Transform(s, *world);
    const QmxVector a = LineRandomVector(in.accelerationMin, in.accelerationMax);

    const int32_t points = in.points;
    auto* history = static_cast<QmxVector*>(qmx::BufferAlloc(uint64_t(points) * sizeof(QmxVector)));
    auto* strand = history != nullptr ? qmx::BufferNewRecord<_qdtLineItem>() : nullptr;
    // If the strand record cannot be had, the history already allocated would have no owner, so it
    // is freed here. The node then counts as failed and Update stops emitting.
    if (strand == nullptr) {
        qmx::BufferFree(history);
        Fail();
        return false;
    }
    s.w = 0.0f;
    // All points start in one place, so the ribbon has no length at first and unrolls as Step
    // shifts the history.
    for (int32_t i = 0; i < points; ++i) history[i] = s;
    strand->points = points;
    strand->history = history;
    strand->copied = in.copied;
    strand->owner = this;
    strand->acceleration = a;
    strand->velocity = v;
    strand->life = in.life;
    strand->rate = in.velocityRate;
    strand->clamp = in.scaleClamp;
    strand->halfWidth = in.width * 0.5f;
    strand->next = m_Strands;
    if (m_Strands != nullptr) m_Strands->prev = strand;
    m_Strands = strand;
    return true;
}

void QdtLine::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    ComputeWorldMatrix();
    ApplyMomentums();
    const float dt = GetTimeScale();
    m_EmissionTimer += dt;
    m_Elapsed += dt;
    const _qdtLineInfo& in = *m_Info;
    // At most one batch is emitted per update, and the timer restarts at zero, so time beyond the
    // interval is not carried over.
    if ((in.emissionTime >= m_Elapsed || in.emissionTime == kLineEndless) && m_EmissionTimer >= in.interval) {
        for (int32_t i = 0; i < in.strandsPerEmission; ++i)
            if (!EmitStrand()) return;
        m_EmissionTimer = 0.0f;
    }
    // Sweeping before the steps means that no strand marked dead earlier is stepped or counted.
    // Strands emitted above take their first step in this same update.
    SweepStrands();
    m_LiveCount = 0;
    for (_qdtLineItem* s = m_Strands; s != nullptr; s = s->next) {
        s->Step(dt);
        ++m_LiveCount;
    }
}

uint32_t QdtLine::EvalColor(float t) const {
    const uint32_t count = m_Info->colorKeyCount;
    uint32_t colour = 0xFFFFFFFFu;
    if (count == 1) {
        colour = m_Keys[0].colour;
    } else if (count > 1) {
        // A curve of no length has nothing to wrap by.
        if (m_Info->colorLoop != 0 && m_CurveLength > 0.0f && t >= m_CurveLength) {
            t = std::fmod(t, m_CurveLength);
            if (!(t < m_CurveLength) || t < 0.0f) t = 0.0f;
        }
        // The last colour stands unless a stretch below contains t, so a strand older than the
        // whole curve keeps it.
        colour = m_Keys[count - 1].colour;
        for (uint32_t i = 0; i + 1 < count; ++i) {
            const float d = m_Keys[i + 1].duration;
            if (t < d) {
                // Stretch i lasts for the duration of key i + 1: with a duration of 2 and t 0.5
                // the colour is a quarter of the way to that key.
                colour = QmxLerpColor(m_Keys[i].colour, m_Keys[i + 1].colour, t / d);
                break;
            }
            t -= d;
        }
    }
    return QmxBlendColor(colour, m_Material->GetColor(), 4);
}

int32_t QdtLine::GetBatchVertexCount() {
    if (m_Info == nullptr || IsFailed()) return 0;
    // Two vertices per point plus two repeated ones per strand: 3 strands of 10 points need 11 * 3
    // * 2 = 66. A count too large for 32 bits becomes 0, and Draw then skips the batch.
    const int64_t count = (int64_t(m_Info->points) + 1) * m_LiveCount * 2;
    return count > 0x7FFFFFFF ? 0 : int32_t(count);
}

void QdtLine::DrawRibbon(QmxDynamicPrimitive* strip, const _qdtLineItem& strand, const QmxVector& view) const {
    const uint32_t colour = EvalColor(strand.age);
    const int32_t n = strand.points;
    const float step = 1.0f / float(n - 1);
    for (int32_t i = 0; i < n; ++i) {
        const QmxVector& p = strand.history[i];
        // The last point has no successor and takes the direction of the stretch before it, which
        // is why a strand needs at least two points.
        const QmxVector tangent =
            i + 1 < n ? qmx::Sub(p, strand.history[i + 1]) : qmx::Sub(strand.history[i - 1], p);
        // The cross product is at right angles to both view and trail, so the ribbon shows its
        // width to the camera.
        const QmxVector side = qmx::Scale(qmxstrand::Normalized(qmx::Cross(view, tangent)), strand.halfWidth);
        const float v = float(i) * step;
        strip->AddPCT(p.x + side.x, p.y + side.y, p.z + side.z, colour, 0.0f, v);
        // The first and last vertices of a strand are repeated, so the triangles linking it to its
        // neighbours in the shared strip have no area.
        if (i == 0) strip->AddPCT(p.x + side.x, p.y + side.y, p.z + side.z, colour, 0.0f, v);
        strip->AddPCT(p.x - side.x, p.y - side.y, p.z - side.z, colour, 1.0f, v);
        if (i + 1 == n) strip->AddPCT(p.x - side.x, p.y - side.y, p.z - side.z, colour, 1.0f, v);
    }
}

void QdtLine::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed() || m_Strands == nullptr) return;
    const int32_t count = GetBatchVertexCount();
    if (count <= 0) return;
    const QmxMatrix* world = GetWorldMatrix();
    const bool worldSpace = m_Info->coordinateMode == 2 || m_Info->coordinateMode == 3;
    // Strands whose start point was moved to world space on emission are drawn without a matrix;
    // the others still need the node's own.
    QmxDynamicPrimitive* strip =
        qmxstrand::BeginStrip(m_Primitive, sorter, count, worldSpace ? nullptr : world, passCode);
    if (strip == nullptr) return;
    // The inverse is taken on a copy, so the node's own world matrix stays as it is.
    QmxMatrix inverse = world != nullptr ? *world : QmxMatrix{};
    if (world != nullptr) MatrixInverseAffine(&inverse);
    QmxVector view = qmx::Sub(qmxstrand::CameraTarget(), qmxstrand::CameraPosition());
    if (world != nullptr) view = qmxstrand::Rotate(view, inverse);
    view = qmxstrand::Normalized(view);
    int32_t drawn = 0;
    // The limit keeps the vertices within the batch size, which was computed from m_LiveCount.
    for (const _qdtLineItem* s = m_Strands; s != nullptr && drawn < m_LiveCount; s = s->next, ++drawn)
        DrawRibbon(strip, *s, view);
    m_Primitive->End();
}
