#include "scenegfx/prim/ka_debug_shapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "scenegfx/draw/ka_prim_record.h"
#include "scenegfx/env/ka_env.h"
#include "support/scenegfx/draw_fixture.h"

namespace {

class KaDebugShapesTest : public testsupport::LayerDrawTest {
protected:
    // (type, count, per strip) of every queued record, in order.
    std::vector<std::vector<int32_t>> Queued() const {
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
        int32_t (*draw)(const void*);
        const void* shape;
        int32_t result;
        Q queued;
    };
    static const KaShapeEllipse triangle{1, 1, 0xFFFFFFFFu, {}, 3};
    static const KaShapeEllipse line{1, 1, 0xFFFFFFFFu, {}, 2};
    static const KaShapeEllipse flat{0, 1, 0xFFFFFFFFu, {}, 8};
    // rings 3 is drawn as 4: two half-spheres of two latitude steps each (each with its inner
    // ring and the equator).
    static const KaShapeCapsule capsule{{0, 0, 0, 0}, {0, 0, 4, 0}, {1, 1, 1, 0, 0xFFFFFFFFu, 3, 3}};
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
        m_Env->ResetFrame();
        EXPECT_EQ(c.draw(c.shape), c.result) << c.name;
        EXPECT_EQ(Queued(), c.queued) << c.name;
    }
}

TEST_F(KaDebugShapesTest, WireShapesPutTheColourBackAndEntriesKeepTheirs) {
    m_Env->CopyAttrOnWrite()->currentColour = 0x12345678u;
    const KaShapeSphere sphere{1, 1, 1, 0, 0xFF00FF00u, 2, 4};
    ASSERT_EQ(KaDrawWireSphere(&sphere, 0), 1);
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

TEST_F(KaDebugShapesTest, DiscFilledWhenTheInnerRadiusIsZero) {
    const KaShapeDisc disc{2, 2, 0xFFFFFFFFu, 0, 0, 0xFF000000u, 4};
    ASSERT_EQ(KaDrawDisc(&disc, 0), 1);
    const auto* record = static_cast<const KaPrimRecord*>(m_Env->GetEntry(0)->GetData());
    const auto* v = static_cast<const float*>(record->vertices);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[8 * i + 0], 0.0f);  // every first vertex of a pair is the centre
        EXPECT_FLOAT_EQ(v[8 * i + 1], 0.0f);
    }
    EXPECT_FLOAT_EQ(v[4 + 1], 2.0f);  // the outer vertex at angle 0: (0, r1y)
}

}  // namespace
