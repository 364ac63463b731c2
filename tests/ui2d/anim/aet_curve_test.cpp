#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/memory/arena.h"
#include "game/memory_category.h"
#include "ui2d/anim/aet_format.h"

namespace {

// A curve over key data copied into the arena (the key field is a 32-bit slot).
class ArenaCurve {
public:
    explicit ArenaCurve(const std::vector<float>& data, uint32_t keys) {
        m_Data = static_cast<float*>(MemCat_Alloc(MEMC_SYS, static_cast<uint32_t>(4 * data.size() + 4), "curve"));
        if (!data.empty()) std::memcpy(m_Data, data.data(), 4 * data.size());
        curve.keyCount = keys;
        curve.keys.set(keys == 0 ? nullptr : m_Data);
    }
    ~ArenaCurve() { MemCat_Free(MEMC_SYS, m_Data); }
    ArenaCurve(const ArenaCurve&) = delete;
    ArenaCurve& operator=(const ArenaCurve&) = delete;

    AetCurve curve{};

private:
    float* m_Data;
};

class AetCurveTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(arena::Init()); }
};

TEST_F(AetCurveTest, NoKeyIsZeroAndOneKeyIsItsConstant) {
    ArenaCurve none({}, 0);
    ArenaCurve one({7.5f}, 1);
    for (float t : {-100.0f, 0.0f, 3.0f, 1e6f}) {
        EXPECT_EQ(AetCurve_Evaluate(&none.curve, t), 0.0f);
        EXPECT_EQ(AetCurve_Evaluate(&one.curve, t), 7.5f);
    }
}

TEST_F(AetCurveTest, KeyedCurvesHitTheirKeysHoldTheEndsAndFollowTheHermiteSegment) {
    // Frames 0, 10, 30; values 1, 5, -2; slopes 0.5, -1, 0.25.
    ArenaCurve keyed({0, 10, 30, 1, 0.5f, 5, -1, -2, 0.25f}, 3);
    struct Case {
        float t;
        float value;
    };
    // The segment 10..30 at t = 15: d = 20, u = 0.25.
    const float u = 0.25f, d = 20.0f;
    const float h00 = 2 * u * u * u - 3 * u * u + 1, h01 = 3 * u * u - 2 * u * u * u;
    const float h10 = u * u * u - 2 * u * u + u, h11 = u * u * u - u * u;
    const float hand = (h10 * -1.0f + h11 * 0.25f) * d + h00 * 5.0f + h01 * -2.0f;
    const Case cases[] = {
        {-5.0f, 1.0f}, {0.0f, 1.0f}, {10.0f, 5.0f}, {30.0f, -2.0f}, {45.0f, -2.0f}, {15.0f, hand},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(AetCurve_Evaluate(&keyed.curve, c.t), c.value) << c.t;
    // Between the first two keys the curve leaves the straight line by its slopes.
    EXPECT_NE(AetCurve_Evaluate(&keyed.curve, 5.0f), 3.0f);
}

}  // namespace
