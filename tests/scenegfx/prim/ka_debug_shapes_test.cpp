/*
 * Checks what the debug shape calls leave in the environment's queue, without drawing it. Each
 * shape call turns a shape into one or more primitive records, or returns 0 and queues nothing
 * when the shape is degenerate. The tests read the entries back and compare record counts, raw
 * vertex bytes, captured colours and world matrices. Queued entries pile up until ResetFrame, so a
 * test that runs several cases resets between them. The setter test needs no layer and works on
 * plain shape structs.
 */
#include "scenegfx/prim/ka_debug_shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "scenegfx/draw/ka_prim_record.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/system/ka_system.h"
#include "support/scenegfx/draw_fixture.h"

namespace {

class KaDebugShapesTest : public testsupport::LayerDrawTest {
protected:
    // (type, count, per strip) of every queued record, in order.
    std::vector<std::vector<int32_t>> Queued() const {
        // The cast holds only while every queued entry is a primitive record, so this must not be
        // used on a queue that also has entries of another kind.
        std::vector<std::vector<int32_t>> out;
        for (int32_t i = 0; i < m_Env->GetEntryCount(); ++i) {
            const auto* r = static_cast<const KaPrimRecord*>(m_Env->GetEntry(i)->GetData());
            out.push_back({r->type, r->count, r->perStrip});
        }
        return out;
    }
    using Q = std::vector<std::vector<int32_t>>;
};

TEST_F(KaDebugShapesTest, WorkedVertexCounts) {
    const KaShapeSphere sphere{1, 2, 3, 0, 0xFF00FF00u, 2, 4};
    const KaShapeBox box{{0, 0, 0, 0}, {1, 2, 3, 0}, 0xFFFF0000u};
    const KaShapeDisc ring{2, 2, 0xFFFFFFFFu, 1, 1, 0xFF000000u, 6};
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so shapes of different
        // types can share one table as void pointers, each cast back by its own lambda.
        int32_t (*draw)(const void*);
        const void* shape;
        int32_t result;
        Q queued;
    };
    static const KaShapeEllipse triangle{1, 1, 0xFFFFFFFFu, {}, 3};
    static const KaShapeEllipse line{1, 1, 0xFFFFFFFFu, {}, 2};
    // A radius of 0 on one axis is enough for the ellipse to be refused, although its 8 segments
    // would be plenty.
    static const KaShapeEllipse flat{0, 1, 0xFFFFFFFFu, {}, 8};
    // rings 3 is drawn as 4: two half-spheres of two latitude steps each (each with its inner
    // ring and the equator).
    static const KaShapeCapsule capsule{{0, 0, 0, 0}, {0, 0, 4, 0}, {1, 1, 1, 0, 0xFFFFFFFFu, 3, 3}};
    // A record's count is its strips times the vertices per strip. The wire box's strip of 10
    // gives 9 edges and its 6 / 2 = 3 lines complete the 12. The solid box's strip of 10 gives 8
    // triangles for four sides, and two strips of 4 close the ends. The wire sphere of 2 rings and
    // 4 segments has 4 + 1 = 5 strips of 2 + 1 = 3, then one of 6; filled, it has 2 strips of 12.
    // The disc of 6 segments has 2 x (6 + 1) = 14.
    const Case cases[] = {
        {"ellipse of 3", [](const void* s) { return KaDrawWireEllipse(static_cast<const KaShapeEllipse*>(s), 0); }, &triangle, 1, {{11, 4, 4}}},
        {"ellipse of 2", [](const void* s) { return KaDrawWireEllipse(static_cast<const KaShapeEllipse*>(s), 0); }, &line, 0, {}},
        {"flat ellipse", [](const void* s) { return KaDrawWireEllipse(static_cast<const KaShapeEllipse*>(s), 0); }, &flat, 0, {}},
        {"wire box", [](const void* s) { return KaDrawWireBox(static_cast<const KaShapeBox*>(s), 0); }, &box, 1, {{11, 10, 10}, {10, 6, 2}}},
        {"solid box", [](const void* s) { return KaDrawSolidBox(static_cast<const KaShapeBox*>(s), 1); }, &box, 1, {{1, 10, 10}, {1, 4, 4}, {1, 4, 4}}},
        {"wire sphere", [](const void* s) { return KaDrawWireSphere(static_cast<const KaShapeSphere*>(s), 0); }, &sphere, 1, {{10, 15, 3}, {10, 6, 6}}},
        {"solid sphere", [](const void* s) { return KaDrawSolidSphere(static_cast<const KaShapeSphere*>(s), 0); }, &sphere, 1, {{0, 24, 12}}},
        {"wire capsule", [](const void* s) { return KaDrawWireCapsule(static_cast<const KaShapeCapsule*>(s), 0); }, &capsule, 1,
         {{10, 12, 3}, {10, 10, 5}, {10, 12, 3}, {10, 10, 5}, {10, 8, 2}}},
        {"disc ring", [](const void* s) { return KaDrawDisc(static_cast<const KaShapeDisc*>(s), 0); }, &ring, 1, {{1, 14, 14}}},
    };
    for (const Case& c : cases) {
        // Without this the records of earlier cases would still be in the queue and Queued would
        // return them too.
        m_Env->ResetFrame();
        EXPECT_EQ(c.draw(c.shape), c.result) << c.name;
        EXPECT_EQ(Queued(), c.queued) << c.name;
    }
}

TEST_F(KaDebugShapesTest, WireShapesPutTheColourBackAndEntriesKeepTheirs) {
    m_Env->CopyAttrOnWrite()->currentColour = 0x12345678u;
    const KaShapeSphere sphere{1, 1, 1, 0, 0xFF00FF00u, 2, 4};
    ASSERT_EQ(KaDrawWireSphere(&sphere, 0), 1);
    // The sphere queued two records, so the capsule's first is entry 2. Its axis runs from x = 0
    // to x = 3, which puts the origin of its frame at the midpoint 1.5.
    const KaShapeCapsule capsule{{0, 0, 0, 0}, {3, 0, 0, 0}, {1, 1, 1, 0, 0xFFFF0000u, 2, 4}};
    ASSERT_EQ(KaDrawWireCapsule(&capsule, 0), 1);
    EXPECT_EQ(m_Env->GetAttr()->currentColour, 0x12345678u);
    const auto* first = static_cast<const KaPrimRecord*>(m_Env->GetEntry(0)->GetData());
    EXPECT_EQ(first->color, 0xFF00FF00u);
    EXPECT_EQ(m_Env->GetEntry(0)->GetAttr()->currentColour, 0xFF00FF00u);
    // The capsule's frame was pushed for its primitives and popped after them.
    EXPECT_FLOAT_EQ(m_Env->GetEntry(2)->GetWorldMatrix()->m[12], 1.5f);
    EXPECT_FLOAT_EQ(m_Env->GetMatrix()->m[12], 0.0f);
}

// The separate-argument forms queue exactly what their record forms queue with the attribute
// block's current colour, and leave that colour as it was.
TEST_F(KaDebugShapesTest, ArgumentFormsDrawLikeTheirRecordsInTheCurrentColour) {
    // The argument forms of every shape but the disc take no colour, so the records below must
    // carry this same value for the two results to match.
    constexpr uint32_t kCurrent = 0xFF336699u;
    m_Env->CopyAttrOnWrite()->currentColour = kCurrent;
    const KaVector a{-1, -2, -3, 1}, b{1, 2, 3, 1};
    const KaShapeEllipse ellipse{2, 1, kCurrent, {}, 5};
    const KaShapeBox box{{-1, -2, -3, 1}, {1, 2, 3, 1}, kCurrent};
    const KaShapeSphere sphere{1, 2, 3, 0, kCurrent, 3, 5};
    const KaShapeCapsule capsule{{-1, -2, -3, 1}, {1, 2, 3, 1}, {1, 2, 3, 0, kCurrent, 3, 5}};
    const KaShapeDisc disc{2, 3, 0xFF00FF00u, 1, 0.5f, 0xFF0000FFu, 7};
    const KaShapeDiscRadius outer{2, 3, 0, 0xFF00FF00u}, inner{1, 0.5f, 0, 0xFF0000FFu};
    struct Case {
        const char* name;
        std::function<int32_t()> record, arguments;
    };
    const Case cases[] = {
        {"wire ellipse", [&] { return KaDrawWireEllipse(&ellipse, 0); }, [&] { return KaDrawWireEllipse(2, 1, 5, 0); }},
        {"wide ellipse", [&] { return KaDrawWideEllipse(&ellipse, 1); }, [&] { return KaDrawWideEllipse(2, 1, 5, 1); }},
        {"wire box", [&] { return KaDrawWireBox(&box, 0); }, [&] { return KaDrawWireBox(&a, &b, 0); }},
        {"wide box", [&] { return KaDrawWideBox(&box, 0); }, [&] { return KaDrawWideBox(&a, &b, 0); }},
        {"solid box", [&] { return KaDrawSolidBox(&box, 1); }, [&] { return KaDrawSolidBox(&a, &b, 1); }},
        {"wire sphere", [&] { return KaDrawWireSphere(&sphere, 0); }, [&] { return KaDrawWireSphere(1, 2, 3, 3, 5, 0); }},
        {"solid sphere", [&] { return KaDrawSolidSphere(&sphere, 0); },
         [&] { return KaDrawSolidSphere(1, 2, 3, 3, 5, 0); }},
        {"wire capsule", [&] { return KaDrawWireCapsule(&capsule, 0); },
         [&] { return KaDrawWireCapsule(&a, &b, 1, 2, 3, 3, 5, 0); }},
        {"solid capsule", [&] { return KaDrawSolidCapsule(&capsule, 0); },
         [&] { return KaDrawSolidCapsule(&a, &b, 1, 2, 3, 3, 5, 0); }},
        {"disc from values", [&] { return KaDrawDisc(&disc, 0); },
         [&] { return KaDrawDisc(2, 3, 0xFF00FF00u, 1, 0.5f, 0xFF0000FFu, 7, 0); }},
        {"disc from radius records", [&] { return KaDrawDisc(&disc, 0); },
         [&] { return KaDrawDisc(&outer, &inner, 7, 0); }},
    };
    // Everything a queued record says, its vertex bytes included.
    auto snapshot = [&] {
        // The bytes are copied out, because the expected snapshot has to outlive the new frame
        // that starts before the argument form draws.
        std::vector<std::vector<uint8_t>> out;
        for (int32_t i = 0; i < m_Env->GetEntryCount(); ++i) {
            const auto* r = static_cast<const KaPrimRecord*>(m_Env->GetEntry(i)->GetData());
            const int32_t size = KaPrimConvertedSize(r->type);
            const auto* v = static_cast<const uint8_t*>(r->vertices);  // null for the wide lines
            std::vector<uint8_t> bytes;
            if (v != nullptr && size > 0) bytes.assign(v, v + size_t(r->count) * size_t(size));
            // Five words follow the vertex bytes, so a record without vertices still adds 20 bytes
            // and its type, counts and colours are compared.
            for (const int32_t word : {r->type, r->count, r->perStrip, int32_t(r->color),
                                       int32_t(m_Env->GetEntry(i)->GetAttr()->currentColour)})
                bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&word),
                             reinterpret_cast<const uint8_t*>(&word) + 4);
            out.push_back(bytes);
        }
        return out;
    };
    // Each case in a frame of its own, so frame memory never runs out.
    auto newFrame = [&] {
        m_Env->ResetFrame();
        KaEndFrame();
        KaBeginFrame();
    };
    for (const Case& c : cases) {
        newFrame();
        ASSERT_EQ(c.record(), 1) << c.name;
        const auto expected = snapshot();
        // Two empty snapshots would compare equal, so a shape that queued nothing has to fail
        // here.
        ASSERT_FALSE(expected.empty()) << c.name;
        newFrame();
        EXPECT_EQ(c.arguments(), 1) << c.name;
        EXPECT_EQ(snapshot(), expected) << c.name;
        EXPECT_EQ(m_Env->GetAttr()->currentColour, kCurrent) << c.name;
    }
    m_Env->ResetFrame();
    // A null corner is refused with 0 and, as the entry count below confirms, leaves nothing in
    // the queue.
    EXPECT_EQ(KaDrawWireBox(nullptr, &b, 0), 0);
    EXPECT_EQ(KaDrawWireEllipse(2, 1, 2, 0), 0) << "two segments draw nothing";
    EXPECT_EQ(m_Env->GetEntryCount(), 0);
}

TEST(KaShapeSetters, FillVectorsAndRecordWords) {
    KaShapeSphere sphere{};
    KaShapeSetVector(&sphere.rx, 1, 2, 3);
    // The index counts 32-bit words from the start of the struct: three radii at 0 to 2, the
    // unread word at 3, then colour, rings and segments at 4, 5 and 6.
    KaShapeSetWord(&sphere, 4, 0xFF112233u);
    KaShapeSetWord(&sphere, 5, 6);
    KaShapeSetWord(&sphere, 6, 8);
    EXPECT_EQ(sphere.rx, 1.0f);
    EXPECT_EQ(sphere.rz, 3.0f);
    EXPECT_EQ(sphere.unread, 0);
    EXPECT_EQ(sphere.color, 0xFF112233u);
    EXPECT_EQ(sphere.rings, 6);
    EXPECT_EQ(sphere.segments, 8);
    KaShapeDiscRadius radius{};
    // The fourth value is stored as raw bits, so the colour arrives unchanged instead of being
    // converted to a float.
    KaShapeSetVector4(&radius.x, 4, 5, 0, 0xFFABCDEFu);
    EXPECT_EQ(radius.x, 4.0f);
    EXPECT_EQ(radius.y, 5.0f);
    EXPECT_EQ(radius.color, 0xFFABCDEFu);
}

TEST_F(KaDebugShapesTest, DiscFilledWhenTheInnerRadiusIsZero) {
    const KaShapeDisc disc{2, 2, 0xFFFFFFFFu, 0, 0, 0xFF000000u, 4};
    ASSERT_EQ(KaDrawDisc(&disc, 0), 1);
    const auto* record = static_cast<const KaPrimRecord*>(m_Env->GetEntry(0)->GetData());
    const auto* v = static_cast<const float*>(record->vertices);
    // A vertex takes four floats and a pair eight, so pair i starts at 8 * i. Four segments give 2
    // x (4 + 1) = 10 vertices, of which the first four pairs are checked.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[8 * i + 0], 0.0f);  // every first vertex of a pair is the centre
        EXPECT_FLOAT_EQ(v[8 * i + 1], 0.0f);
    }
    EXPECT_FLOAT_EQ(v[4 + 1], 2.0f);  // the outer vertex at angle 0: (0, r1y)
}

}  // namespace
