// The named-robot kit: the camera shake keys and distance rules, the mark-defeated callback, the
// explosion wave on the attack marks and the hurt-table reader with its stale-value guard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "enemy/enemy.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/named/tuskfang_form.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "support/enemy/named_bench.h"

using testsupport::NamedBench;
using testsupport::NamedBenchOptions;

namespace {

// Checks the helpers that the named robot enemies share. Camera shake, the defeat callback and the
// hurt-table reader take their input from script globals, so those tests first run a script on the
// bench and then call the helper. The wave test instead drives a live enemy and reads its marks.
// The gauge test at the end needs neither and stands outside the fixture. Each fixture test gets
// its own bench, so marks and hit points start afresh.
class NamedKitTest : public ::testing::Test {
protected:
    NamedBench bench{NamedBenchOptions{}};
    // Null when the bench built another kind of form. The tests dereference the result directly,
    // so the default bench options have to yield a Tuskfang.
    EnemyForm_TUSKFANG* Form() { return dynamic_cast<EnemyForm_TUSKFANG*>(bench.form); }
    // The enemy tells waves apart by waveId: a repeated id is ignored, so a test that wants a
    // second hit must pass a new one.
    void Wave(int32_t waveId, int32_t reaction) {
        const float direction[3] = {0.0f, 0.0f, -1.0f};
        bench.enemy->HitByExplosionWave(0, direction, 2, 500.0f, 1.0f, waveId, reaction != 0);
    }
    AttackMark* Mark(int32_t part, float hp) {
        AttackMarkInfo info;
        info.hp = hp;
        Form()->CreateAttackMark(part, info, 0.0f);
        return Form()->GetAttackMark(part);
    }
};

TEST_F(NamedKitTest, ShakeVectorFromTheFiveKeysWithItsDistanceRules) {
    // The expected vector fits each of the first three keys times the rate of 2: frequency 3.7 cut
    // to 3 gives 6, amplitude 2 gives 4, attenuation 0.5 gives 1.
    bench.Script(
        "KIT_CAM_SHAKE_FREQUENCY = 3.7 KIT_CAM_SHAKE_AMPLITUDE = 2 KIT_CAM_SHAKE_ATTENUATION = 0.5 "
        "KIT_CAM_SHAKE_RATE = 2 KIT_CAM_SHAKE_FRAME = 20");
    // The pairs sit on both sides of each limit. Near halving stops at exactly 10, while far
    // quartering starts only above 12, so 12.0 still shakes in full. The w component and the frame
    // count are never scaled.
    struct Case {
        NamedShakeRule rule;
        float distance;
        float scale;
    } cases[] = {
        {NamedShakeRule::HalfWhenNear, 9.99f, 0.5f},   {NamedShakeRule::HalfWhenNear, 10.0f, 1.0f},
        {NamedShakeRule::HalfWhenNear, 100.0f, 1.0f},  {NamedShakeRule::QuarterWhenFar, 12.0f, 1.0f},
        {NamedShakeRule::QuarterWhenFar, 12.01f, 0.25f}, {NamedShakeRule::QuarterWhenFar, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const NamedCameraShake shake = BuildNamedCameraShake("KIT", c.distance, c.rule);
        SCOPED_TRACE(c.distance);
        EXPECT_FLOAT_EQ(shake.vector.x, 6.0f * c.scale) << "the frequency is read as an integer";
        EXPECT_FLOAT_EQ(shake.vector.y, 4.0f * c.scale);
        EXPECT_FLOAT_EQ(shake.vector.z, 1.0f * c.scale);
        EXPECT_FLOAT_EQ(shake.vector.w, 1.0f);
        EXPECT_FLOAT_EQ(shake.frames, 20.0f);
    }
    const NamedCameraShake unset = BuildNamedCameraShake("UNSET", 1.0f, NamedShakeRule::HalfWhenNear);
    EXPECT_EQ(unset.vector.x, 0.0f);
    EXPECT_EQ(unset.vector.y, 0.0f);
    EXPECT_EQ(unset.vector.z, 0.0f);
    EXPECT_EQ(unset.frames, 0.0f);
}

TEST_F(NamedKitTest, DefeatCallbackStatementRunsOnlyWhenTheScriptDefinesIt) {
    char statement[SCRIPT_STATEMENT_SIZE];
    ASSERT_TRUE(FormatAttackMarkDefeatedStatement(statement, "Tuskfang", 55));
    EXPECT_STREQ(statement, "Tuskfang_OnAttackMarkDefeated(55)");
    // 120 letters plus the callback suffix and its argument make 144 characters, more than the
    // statement buffer takes. The buffer must come back empty, so that no half-written statement
    // can be run.
    EXPECT_FALSE(FormatAttackMarkDefeatedStatement(statement, std::string(120, 'A').c_str(), 1)) << "too long";
    EXPECT_STREQ(statement, "");
    EXPECT_FALSE(FormatAttackMarkDefeatedStatement(statement, "a b", 1)) << "not a name";

    // Has to come before the script below defines the function, otherwise the missing-callback
    // path is not exercised.
    EXPECT_FALSE(RunAttackMarkDefeatedCallback("Kit", 7)) << "no global";
    bench.Script("function Kit_OnAttackMarkDefeated(p) KIT_DEFEATED = p end");
    EXPECT_TRUE(RunAttackMarkDefeatedCallback("Kit", 7));
    EXPECT_EQ(GetScriptGlobalInt("KIT_DEFEATED"), 7);
}

TEST_F(NamedKitTest, WaveWearsDownTheMarksOnceAndNeverTheEnemy) {
    bench.Script("ENEMY_TUSKFANG_HIT_BY_ENERGY_WAVE_PERCENT = 30");
    AttackMark* a = Mark(55, 100.0f);
    AttackMark* b = Mark(56, 100.0f);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    bench.Frame();
    const float full = a->GetMaxHitPoints();
    ASSERT_FLOAT_EQ(full, 100.0f);
    // 30 percent of 100 is taken from both marks, leaving 70. The enemy's own 1000 hit points stay
    // untouched.
    Wave(1, 1);
    EXPECT_FLOAT_EQ(a->GetHitPoints(), full * 0.7f);
    EXPECT_FLOAT_EQ(b->GetHitPoints(), full * 0.7f);
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 1000.0f) << "only the marks lose HP";
    EXPECT_EQ(bench.MarkBroken(), 0) << "nothing defeated";
    Wave(1, 1);
    EXPECT_FLOAT_EQ(a->GetHitPoints(), full * 0.7f) << "the same wave again does nothing";

    // Wave 2 has a fresh id, so only the enemy's death can refuse it. The reaction flag must then
    // keep the 1 from the first wave, although this wave carries 0.
    bench.enemy->SetHitPoints(0.0f);
    Wave(2, 0);
    EXPECT_FLOAT_EQ(a->GetHitPoints(), full * 0.7f) << "a dead enemy takes no wave";
    EXPECT_EQ(Form()->GetWaveReaction(), 1) << "nor its explosion-effect flag";
    bench.enemy->SetHitPoints(1000.0f);

    // The mark is defeated directly, not by a wave, so the shock wave count can rise only because
    // wave 3 finds it already defeated. Mark b goes in with 70 hit points and survives.
    a->SetDefeated();
    Wave(3, 0);
    EXPECT_EQ(Form()->GetWaveReaction(), 0);
    EXPECT_FALSE(b->IsDefeated());
    EXPECT_EQ(bench.MarkBroken(), 1) << "an earlier defeated mark still opens the shock wave";
}

TEST_F(NamedKitTest, HurtTableReaderMapsCodesAndReadsMissingEntriesAsZero) {
    bench.Script(
        "KIT_HURT = { [2] = { [1] = {5, 6, 7}, [3] = {8, 9, 10} }, [3] = { [2] = {11} }, [6] = { [1] = 4 } }");
    // The tens digit of a code picks the act and the units digit the round, then k picks the
    // entry: 32 with k 1 reads [3][2][1], which is 11.
    struct Case {
        int32_t code;
        int32_t k;
        float value;
    } cases[] = {
        {20, 1, 5.0f}, {21, 3, 7.0f},  // round 0 counts as round 1, so 20 and 21 read the same row
        {23, 2, 9.0f}, {32, 1, 11.0f},
        {30, 1, 0.0f},  // round [3][1] missing
        {40, 1, 0.0f},  // act 4 missing
        {20, 4, 0.0f},  // k missing
        {-5, 1, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GetNamedHurtMotionParam("KIT_HURT", c.code, c.k), c.value) << c.code;
    EXPECT_FLOAT_EQ(GetNamedHurtMotionParam("KIT_NO_TABLE", 20, 1), 0.0f);

    // [6][1] is a number: the read fails in the script and must not give the last good value.
    EXPECT_FLOAT_EQ(GetNamedHurtMotionParam("KIT_HURT", 20, 2), 6.0f);
    // The good read just above leaves 6 behind, so a reader that ignored the script error would
    // return 6 here instead of 0.
    EXPECT_FLOAT_EQ(GetNamedHurtMotionParam("KIT_HURT", 60, 1), 0.0f);
    // A failing probe must not leave an earlier call's true behind either.
    bench.Script("KIT_BAD = setmetatable({}, { __index = function(t, k) error('no') end })");
    EXPECT_FLOAT_EQ(GetNamedHurtMotionParam("KIT_BAD", 20, 1), 0.0f);
}

TEST_F(NamedKitTest, HurtTableReaderSurvivesDamagedTables) {
    // Damaged copies of a valid table: entries replaced by values of every kind, rows cut off.
    const char* values[] = {"nil", "true", "'7'", "'x'", "0/0", "math.huge", "-math.huge", "{}", "{1, 2, 3}",
                            "function() return 1 end", "setmetatable({}, { __index = function() error('no') end })",
                            "1e308", "-5", "{ [1] = { [1] = 2 } }"};
    const int32_t valueCount = static_cast<int32_t>(sizeof(values) / sizeof(values[0]));
    // A fixed seed makes every run build the same 200 tables, so a failure can be repeated.
    uint32_t state = 20261217u;
    // Gives 0 to n - 1, and n must be positive. The unsigned arithmetic wraps by definition, and
    // the shift drops the low bits, which repeat soonest in this kind of generator.
    auto next = [&](int32_t n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(n));
    };
    const int32_t codes[] = {20, 21, 30, 50, 60, -1, -2147483647 - 1, 2147483647};
    for (int32_t round = 0; round < 200; ++round) {
        std::string row = "{" + std::string(values[next(valueCount)]) + ", " + values[next(valueCount)] + ", " +
                          values[next(valueCount)] + "}";
        // One time in four the whole row gives way to a single value, so the reader also meets
        // numbers, strings and functions where it expects a table.
        if (next(4) == 0) row = values[next(valueCount)];
        std::string act = "{ [1] = " + row + ", [2] = " + values[next(valueCount)] + " }";
        if (next(5) == 0) act = values[next(valueCount)];
        // The row is used again directly under [5], one level higher than under [2]. Code 50
        // therefore indexes into its elements, which are mostly not tables.
        const std::string table = "KIT_DAMAGED = { [2] = " + act + ", [3] = " + values[next(valueCount)] +
                                  ", [5] = " + row + " }";
        bench.Script(next(10) == 0 ? "KIT_DAMAGED = 3" : table.c_str());
        for (const int32_t code : codes)
            for (const int32_t k : {1, 2, 3, 0, -1}) {
                // Only finiteness is asked for, as the right value differs with each table. 1e308
                // matters here: it is a finite script number but becomes infinite when narrowed to
                // float.
                const float value = GetNamedHurtMotionParam("KIT_DAMAGED", code, k);
                ASSERT_TRUE(std::isfinite(value)) << table << " code " << code << " k " << k;
            }
    }
    bench.Script("KIT_DAMAGED = { [2] = { [1] = {1, 0/0, 3} } }");
    EXPECT_FLOAT_EQ(GetNamedHurtMotionParam("KIT_DAMAGED", 20, 2), 0.0f) << "NaN reads 0";
    EXPECT_FLOAT_EQ(GetNamedHurtMotionParam("KIT_DAMAGED", 20, 3), 3.0f);
}

TEST(NamedGaugeValueTest, TruncatesAndClampsToTheMaximum) {
    // The value is limited to the maximum first and then cut, not rounded: 999.5 of 999.9 shows
    // 999. NaN and a negative maximum show 0, and 1e30 stops at the largest uint32_t, since
    // converting a larger float is undefined in C++.
    struct Case {
        float hp, maxHp;
        uint32_t shown;
    } cases[] = {
        {1234.7f, 1000.0f, 1000u}, {-5.0f, 1000.0f, 0u}, {500.9f, 1000.0f, 500u}, {999.5f, 999.9f, 999u},
        {std::numeric_limits<float>::quiet_NaN(), 100.0f, 0u}, {1.0e30f, 1.0e30f, 4294967295u},
        {50.0f, -3.0f, 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(NamedGaugeValue(c.hp, c.maxHp), c.shown) << c.hp << " of " << c.maxHp;
}

}  // namespace
