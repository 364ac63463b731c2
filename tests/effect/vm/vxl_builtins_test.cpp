/*
 * Checks the built-in functions a script can call, by assembling a script around one call, running
 * it and looking at the operand it leaves. CallOnce makes that round trip on a harness the test
 * supplies, so parameters set before the call are visible to the script and changes the script
 * makes can be read back afterwards. FLOAT results travel as raw bits in the operand's 32-bit word
 * and are bit-cast before they are compared. The random generator and the performance counter are
 * reached through free functions, not through a harness, so the tests seed the one before drawing
 * from it and pin the other with ClockOverride.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effect/core/qmx_random.h"
#include "effect/vm/vxl_builtins.h"
#include "effect/vm/vxl_opcodes.h"
#include "platform/win32/perf_counter.h"
#include "support/effect/vxl_harness.h"

using testsupport::VxlAssembler;
using testsupport::VxlHarness;
using testsupport::VxlNativeCallCode;

namespace {

// Runs one call in "main" of a kernel with 32 parameters and returns its pushed result.
VxlOperand CallOnce(VxlHarness& h, uint16_t id, const std::vector<std::string>& args) {
    // A new script is assembled and loaded on each call, but the harness belongs to the caller, so
    // several calls in a row can share one. The expectation on the end state does not stop the
    // test; the id it prints tells which function was running.
    VxlAssembler a;
    a.Module("main", 0);
    a.Code(VxlNativeCallCode(id, args) + "; RETURN");
    h.Load(a);
    EXPECT_EQ(h.Run(), VXL_STATE_ENDED) << id;
    return h.Top();
}

// Pins the performance counter to a given tick count for one scope. The destructor clears the
// override with nullopt, even when an ASSERT leaves the test early, so later tests do not inherit
// the frozen clock.
class ClockOverride {
public:
    explicit ClockOverride(int64_t ticks) { win32::SetPerformanceCounterOverride(ticks); }
    ~ClockOverride() { win32::SetPerformanceCounterOverride(std::nullopt); }
};

TEST(VxlBuiltins, EveryFunctionInOneTable) {
    struct Case {
        const char* name;
        uint16_t id;
        std::vector<std::string> args;
        int32_t type;
        float value;       // FLOAT results
        int32_t integer;   // SINT results
        float tolerance;
    };
    // A tolerance of zero makes EXPECT_NEAR demand equality. The arc cos rows for 0 and -1 allow
    // 0.0055 instead, just over one angle step of 360 / 65536 degrees.
    const float exact = 0.0f;
    // Indexes 40, 32, 99 and -1 miss a kernel whose parameters run from 0 to 31. A miss gives the
    // default argument or, without one, -1 for the number getters and an integer 0 for the string
    // getter. Index 31 exists and still holds 0, so its default of 7 is ignored. Fixed values
    // count 4096 to one, hence 12288 casts to 3, while -2.9 casts to -2 because the fraction is
    // dropped.
    const Case cases[] = {
        {"end", VXL_FN_SCRIPT_END, {}, QM_VARIANT_SINT, 0, 0, exact},
        {"param get s32 missing", VXL_FN_PARAM_GET_S32, {"PUSH_IMM 40"}, QM_VARIANT_SINT, 0, -1, exact},
        {"param get s32 default", VXL_FN_PARAM_GET_S32, {"PUSH_IMM 40", "PUSH_IMM 7"}, QM_VARIANT_SINT, 0, 7, exact},
        {"param get s32 present", VXL_FN_PARAM_GET_S32, {"PUSH_IMM 31", "PUSH_IMM 7"}, QM_VARIANT_SINT, 0, 0, exact},
        {"param get f32 missing", VXL_FN_PARAM_GET_F32, {"PUSH_IMM 32"}, QM_VARIANT_FLOAT, -1.0f, 0, exact},
        {"param get f32 default", VXL_FN_PARAM_GET_F32, {"PUSH_IMM -1", "PUSH_FLOAT f=2.5"}, QM_VARIANT_FLOAT, 2.5f,
         0, exact},
        {"param get str missing", VXL_FN_PARAM_GET_STR, {"PUSH_IMM 99"}, QM_VARIANT_SINT, 0, 0, exact},
        {"param get str present", VXL_FN_PARAM_GET_STR, {"PUSH_IMM 3"}, VXL_TYPE_POOLSTR, 0, 0, exact},
        {"param init", VXL_FN_PARAM_INIT, {"PUSH_IMM 4"}, QM_VARIANT_SINT, 0, 0, exact},
        {"param set", VXL_FN_PARAM_SET, {"PUSH_IMM 1", "PUSH_IMM 9"}, QM_VARIANT_SINT, 0, 0, exact},
        {"abs", VXL_FN_ABS, {"PUSH_FLOAT f=-2.5"}, QM_VARIANT_FLOAT, 2.5f, 0, exact},
        {"abs of an integer", VXL_FN_ABS, {"PUSH_IMM -3"}, QM_VARIANT_FLOAT, 3.0f, 0, exact},
        {"sin 90", VXL_FN_SIN, {"PUSH_FLOAT f=90"}, QM_VARIANT_FLOAT, 1.0f, 0, 1e-4f},
        {"sin -90", VXL_FN_SIN, {"PUSH_FLOAT f=-90"}, QM_VARIANT_FLOAT, -1.0f, 0, 1e-4f},
        {"sin 30", VXL_FN_SIN, {"PUSH_FLOAT f=30"}, QM_VARIANT_FLOAT, 0.5f, 0, 1e-4f},
        {"cos 60", VXL_FN_COS, {"PUSH_FLOAT f=60"}, QM_VARIANT_FLOAT, 0.5f, 0, 1e-4f},
        {"cos 720", VXL_FN_COS, {"PUSH_FLOAT f=720"}, QM_VARIANT_FLOAT, 1.0f, 0, 1e-4f},
        {"tan 45", VXL_FN_TAN, {"PUSH_FLOAT f=45"}, QM_VARIANT_FLOAT, 1.0f, 0, 1e-3f},
        {"arc cos 1", VXL_FN_ARC_COS, {"PUSH_FLOAT f=1"}, QM_VARIANT_FLOAT, 0.0f, 0, exact},
        {"arc cos 0", VXL_FN_ARC_COS, {"PUSH_FLOAT f=0"}, QM_VARIANT_FLOAT, 90.0f, 0, 0.0055f},
        {"arc cos -1", VXL_FN_ARC_COS, {"PUSH_FLOAT f=-1"}, QM_VARIANT_FLOAT, 180.0f, 0, 0.0055f},
        {"sqrt", VXL_FN_SQRT, {"PUSH_FLOAT f=16"}, QM_VARIANT_FLOAT, 4.0f, 0, exact},
        {"pow", VXL_FN_POW, {"PUSH_FLOAT f=2", "PUSH_IMM 10"}, QM_VARIANT_FLOAT, 1024.0f, 0, exact},
        {"mod", VXL_FN_MOD, {"PUSH_FLOAT f=7.5", "PUSH_FLOAT f=2"}, QM_VARIANT_FLOAT, 1.5f, 0, exact},
        {"floor", VXL_FN_FLOOR, {"PUSH_FLOAT f=-1.5"}, QM_VARIANT_FLOAT, -2.0f, 0, exact},
        {"fraction", VXL_FN_FRACTION, {"PUSH_FLOAT f=-1.25"}, QM_VARIANT_FLOAT, -0.25f, 0, exact},
        {"min", VXL_FN_MIN, {"PUSH_FLOAT f=3", "PUSH_FLOAT f=-2"}, QM_VARIANT_FLOAT, -2.0f, 0, exact},
        {"min of an integer", VXL_FN_MIN, {"PUSH_IMM 1", "PUSH_FLOAT f=2"}, QM_VARIANT_FLOAT, 1.0f, 0, exact},
        {"max", VXL_FN_MAX, {"PUSH_FLOAT f=3", "PUSH_FLOAT f=-2"}, QM_VARIANT_FLOAT, 3.0f, 0, exact},
        {"cast s32", VXL_FN_CAST_S32, {"PUSH_FLOAT f=-2.9"}, QM_VARIANT_SINT, 0, -2, exact},
        {"cast s32 of fixed", VXL_FN_CAST_S32, {"PUSH_FIXED x=12288"}, QM_VARIANT_SINT, 0, 3, exact},
        {"cast f32", VXL_FN_CAST_F32, {"PUSH_IMM 7"}, QM_VARIANT_FLOAT, 7.0f, 0, exact},
        {"set const random", VXL_FN_SET_CONST_RANDOM, {"PUSH_IMM 5"}, QM_VARIANT_SINT, 0, 1, exact},
        {"reset const random", VXL_FN_RESET_CONST_RANDOM, {}, QM_VARIANT_SINT, 0, 1, exact},
    };
    for (const Case& c : cases) {
        // A new harness for each row keeps the PARAM_INIT row, which cuts the parameters to 4, and
        // the PARAM_SET row from changing what later rows read.
        VxlHarness h;
        h.Kernel().GetParam(3)->SetString("three");
        VxlOperand top = CallOnce(h, c.id, c.args);
        EXPECT_EQ(top.type, c.type) << c.name;
        if (c.type == QM_VARIANT_FLOAT) {
            EXPECT_NEAR(std::bit_cast<float>(top.value), c.value, c.tolerance) << c.name;
        } else if (c.type == QM_VARIANT_SINT) {
            EXPECT_EQ(static_cast<int32_t>(top.value), c.integer) << c.name;
        }
        // The value word of a pool text only refers to the text, so it is resolved through the
        // script that produced it and the characters are compared.
        if (c.type == VXL_TYPE_POOLSTR) {
            EXPECT_STREQ(h.Script().GetPoolText(top.value), "three") << c.name;
        }
        if (c.id == VXL_FN_SCRIPT_END) {
            EXPECT_NE(h.Script().IsRunFlagSet(VXL_RUN_ENDED), 0u);
        }
        if (c.id == VXL_FN_PARAM_INIT) {
            EXPECT_EQ(h.Kernel().GetParamCount(), 4);
        }
        if (c.id == VXL_FN_PARAM_SET) {
            EXPECT_EQ(h.Kernel().GetParam(1)->GetInt(), 9);
        }
    }
}

TEST(VxlBuiltins, DegreesReduceOnlyAboveOneTurn) {
    struct Case {
        float degrees;
        int32_t angle;
    };
    // A full turn is 65536 units, so 90 degrees give 16384. 450 is above one turn and is first
    // reduced to 90, and 361 to 1, which gives 182. 360 itself is not above one turn and stays
    // 65536; -450 is not reduced either and gives -81920.
    const Case cases[] = {
        {90.0f, 16384},  {450.0f, 16384}, {360.0f, 65536},  {361.0f, 182},
        {720.5f, 91},    {-90.0f, -16384}, {-450.0f, -81920}, {0.5f, 91},
    };
    for (const Case& c : cases) EXPECT_EQ(VxlDegreesToAngle(c.degrees), c.angle) << c.degrees;

    VxlHarness h;
    float sin90 = std::bit_cast<float>(CallOnce(h, VXL_FN_SIN, {"PUSH_FLOAT f=90"}).value);
    float sin450 = std::bit_cast<float>(CallOnce(h, VXL_FN_SIN, {"PUSH_FLOAT f=450"}).value);
    // Exact equality is right here, since 450 degrees become the same angle, 16384, before the
    // sine is taken.
    EXPECT_EQ(sin90, sin450);
}

TEST(VxlBuiltins, ArcCosComesInSteps) {
    VxlHarness h;
    for (const char* x : {"0.3", "-0.7", "0.99"}) {
        float degrees = std::bit_cast<float>(CallOnce(h, VXL_FN_ARC_COS, {std::string("PUSH_FLOAT f=") + x}).value);
        // The divisor is 360 / 65536, one angle step in degrees. A multiple of it up to 180
        // degrees fits a float exactly, so the quotient is a whole number and can be compared with
        // its own floor.
        float steps = degrees / 0.0054931640625f;
        EXPECT_EQ(steps, std::floor(steps)) << x;
        // The bound is slightly more than one step of 0.0055 degrees, which leaves room for the
        // result being cut to a step.
        EXPECT_NEAR(degrees, std::acos(std::stof(x)) * 57.29578f, 0.006f) << x;
    }
}

TEST(VxlBuiltins, MinAndMaxOfEqualArgumentsGiveTheSecond) {
    VxlHarness h;
    // +0 and -0 are equal; the sign tells which argument came back.
    struct Case {
        uint16_t id;
        const char* first;
        const char* second;
        bool negative;
    };
    const Case cases[] = {
        {VXL_FN_MIN, "f=0.0", "f=-0.0", true},
        {VXL_FN_MIN, "f=-0.0", "f=0.0", false},
        {VXL_FN_MAX, "f=0.0", "f=-0.0", true},
        {VXL_FN_MAX, "f=-0.0", "f=0.0", false},
    };
    for (const Case& c : cases) {
        VxlOperand top = CallOnce(h, c.id, {std::string("PUSH_FLOAT ") + c.first, std::string("PUSH_FLOAT ") + c.second});
        // Comparing the floats with == could not tell the two zeros apart, so the sign bit is read
        // instead.
        EXPECT_EQ(std::signbit(std::bit_cast<float>(top.value)), c.negative) << c.id << c.first;
    }
}

TEST(VxlBuiltins, RandomNumbersAndSeeds) {
    VxlHarness h;
    CallOnce(h, VXL_FN_SET_CONST_RANDOM, {"PUSH_IMM 77"});
    EXPECT_EQ(QmxIsRandSeeded(), 1);
    // An argument of 0 may give 0 or 1; eight draws are tried because a single one would show
    // little.
    for (int i = 0; i < 8; ++i) EXPECT_LE(CallOnce(h, VXL_FN_RANDOM_I, {"PUSH_IMM 0"}).value, 1u);
    CallOnce(h, VXL_FN_SET_CONST_RANDOM, {"PUSH_IMM 77"});
    // The limit itself is a permitted result. Seeding with 77 again rewinds the generator, so the
    // same call must then repeat this number.
    uint32_t first = CallOnce(h, VXL_FN_RANDOM_I, {"PUSH_IMM 5"}).value;
    EXPECT_LE(first, 5u);
    CallOnce(h, VXL_FN_SET_CONST_RANDOM, {"PUSH_IMM 77"});
    EXPECT_EQ(CallOnce(h, VXL_FN_RANDOM_I, {"PUSH_IMM 5"}).value, first);

    // All ones is not reduced: the generator's 31-bit word comes back as it is.
    QmxSeedRandom(91);
    // The expected word is drawn straight from the generator that the script functions share.
    // Seeding 91 again from the script rewinds it, so the script's call has to draw the same word.
    int32_t word = QmxRandInt(0x7FFFFFFFu);
    CallOnce(h, VXL_FN_SET_CONST_RANDOM, {"PUSH_IMM 91"});
    EXPECT_EQ(static_cast<int32_t>(CallOnce(h, VXL_FN_RANDOM_I, {"PUSH_INT i=-1"}).value), word);

    // Without an argument the seed is 0.
    CallOnce(h, VXL_FN_SET_CONST_RANDOM, {});
    EXPECT_EQ(QmxGetRandState(), 0u);

    float f = std::bit_cast<float>(CallOnce(h, VXL_FN_RANDOM_F, {"PUSH_FLOAT f=2.0"}).value);
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 2.0f);

    // 123456789 ticks at ten per microsecond are 12345678.9 microseconds. The reset takes the
    // whole part, 12345678, as the generator's state and marks it as no longer seeded.
    ClockOverride clock(123456789);  // 10 MHz ticks
    CallOnce(h, VXL_FN_RESET_CONST_RANDOM, {});
    EXPECT_EQ(QmxIsRandSeeded(), 0);
    EXPECT_EQ(QmxGetRandState(), 12345678u);
}

TEST(VxlBuiltins, TimerReadsTheMicrosecondClock) {
    VxlHarness h;
    // 50,000,000 ticks divided by ten give the 5,000,000 microseconds expected below.
    ClockOverride clock(50'000'000);
    VxlOperand top = CallOnce(h, VXL_FN_GET_TIMER, {});
    EXPECT_EQ(top.type, QM_VARIANT_SINT);
    EXPECT_EQ(top.value, 5'000'000u);
}

TEST(VxlBuiltins, ParametersThroughScripts) {
    VxlHarness h(2);
    VxlAssembler a;
    a.Module("main", 1);
    // Parameter 0 first becomes a float and parameter 1 a string. The string is then read into
    // local 0 and written from there to parameter 0, which must change its type from FLOAT to
    // STRING on the way.
    a.Code(VxlNativeCallCode(VXL_FN_PARAM_SET, {"PUSH_IMM 0", "PUSH_FLOAT f=7.5"}) + "; " +
           VxlNativeCallCode(VXL_FN_PARAM_SET, {"PUSH_IMM 1", "PUSH_STR s=hello"}) + "; " +
           VxlNativeCallCode(VXL_FN_PARAM_GET_F32, {"PUSH_IMM 0"}) + "; CLEAR; PUSH_LOCAL 0; " +
           VxlNativeCallCode(VXL_FN_PARAM_GET_STR, {"PUSH_IMM 1"}) + "; ASSIGN; " +
           VxlNativeCallCode(VXL_FN_PARAM_SET, {"PUSH_IMM 0", "PUSH_LOCAL 0"}) + "; RETURN");
    h.Load(a);
    ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
    // A pool text passed on as an argument arrives as its text.
    EXPECT_EQ(h.Kernel().GetParam(0)->GetType(), QM_VARIANT_STRING);
    EXPECT_STREQ(h.Kernel().GetParam(0)->GetString(), "hello");
    EXPECT_STREQ(h.Kernel().GetParam(1)->GetString(), "hello");

    VxlKernel& kernel = h.Kernel();
    EXPECT_EQ(kernel.GetParam(2), nullptr);
    EXPECT_EQ(kernel.GetParam(0x10000), kernel.GetParam(0));  // the index is 16-bit
    QmVariant fixed;
    fixed.SetFixed(8192);
    // A fixed value keeps both its type and its raw word when it is stored as a parameter.
    kernel.SetParam(1, fixed);
    EXPECT_EQ(kernel.GetParam(1)->GetType(), QM_VARIANT_FIXED);
    EXPECT_EQ(kernel.GetParam(1)->GetRaw(), 8192u);
    QmVariant block("ab", 2u);
    // Storing a block value leaves the parameter's type as it was, so the FIXED from the step
    // before is still there.
    kernel.SetParam(1, block);
    EXPECT_EQ(kernel.GetParam(1)->GetType(), QM_VARIANT_FIXED);
    // Resetting also detaches the script. The number of parameters stays at 2, but their values go
    // back to the integer type.
    kernel.ResetParams();
    EXPECT_EQ(kernel.GetScript(), nullptr);
    EXPECT_EQ(kernel.GetParamCount(), 2);
    EXPECT_EQ(kernel.GetParam(1)->GetType(), QM_VARIANT_SINT);
}

}  // namespace
