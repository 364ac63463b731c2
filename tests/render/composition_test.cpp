// Composition passes and techniques without a device: registration, constant routing, inputs,
// chaining through `previous`, names and the enabled switches.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"
#include "support/framework/print_capture.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/system/ka_system.h"
#include "support/render/recording_render.h"
#include "support/render/test_composition.h"
#include "support/scenegfx/layer_fixture.h"

namespace {

using testsupport::TestCompositionPass;
using testsupport::TestCompositionTechnique;
using testsupport::TestPassTarget;

// Builds a technique with one target per channel, in list order, with ids counted from 1, so {59,
// 60} gives id 1 on channel 59 and id 2 on channel 60. Tests that need the passes call Init on the
// result first. The return is a prvalue, so the caller's variable is the very object constructed
// here and nothing is copied or moved.
TestCompositionTechnique MakeTechnique(std::vector<int32_t> channels, int32_t type = 6) {
    std::vector<TestPassTarget> targets;
    int32_t id = 1;
    for (int32_t channel : channels) targets.push_back({id++, channel, -1, 16, 8, "Test", "main"});
    return TestCompositionTechnique(type, targets);
}

TEST(CompositionPass, StartsUnsetWithThePostProcessingVertexStage) {
    TestCompositionPass pass(nullptr, 7);
    EXPECT_TRUE(pass.IsEnabled());
    EXPECT_EQ(pass.GetPassId(), 7);
    EXPECT_EQ(pass.GetOutputChannel(), -1);
    EXPECT_EQ(pass.GetCameraSlot(), -1);
    EXPECT_EQ(pass.GetWidth(), 0u);
    EXPECT_EQ(pass.GetHeight(), 0u);
    EXPECT_EQ(pass.GetTechnique(), nullptr);
    EXPECT_EQ(pass.GetInputChannel(), 11) << "no technique: the main scene";
    const KaPostShader& program = pass.GetProgram();
    EXPECT_EQ(program.drawCallback, nullptr);
    EXPECT_EQ(program.vertexShader, nullptr);
    pass.SetTarget(59, 55, 320, 240);
    EXPECT_EQ(pass.GetOutputChannel(), 59);
    EXPECT_EQ(pass.GetCameraSlot(), 55);
    EXPECT_EQ(pass.GetWidth(), 320u);
    EXPECT_EQ(pass.GetHeight(), 240u);
}

// A constant's slot in the program comes from the byte order of the names, not from the order of
// registration: 'U' is 0x55, 'b' is 0x62 and 'r' is 0x72, so Upper, bias and rate take slots 0, 1
// and 2. Pixel and vertex names live in separate tables, each counting from slot 0.
TEST(CompositionPass, SetConstantWritesOnlyRegisteredLocationsAndUpdateCopiesThemInNameOrder) {
    TestCompositionPass pass(nullptr, 1);
    float rate = 0.0f, bias = 0.0f, upper = 0.0f, vertexScale = 0.0f;
    pass.RegisterPixelConstant("rate", &rate);
    pass.RegisterPixelConstant("bias", &bias);
    pass.RegisterPixelConstant("Upper", &upper);  // byte-wise order: "Upper" < "bias" < "rate"
    pass.RegisterVertexConstant("Scale", &vertexScale);

    // The setters take raw 32-bit values, so floats travel as their bit patterns. A plain
    // conversion of 9.0f would pass the integer 9 instead.
    EXPECT_FALSE(pass.SetPixelConstant("missing", std::bit_cast<uint32_t>(9.0f)));
    EXPECT_FALSE(pass.SetPixelConstant("Scale", std::bit_cast<uint32_t>(9.0f))) << "a vertex name";
    EXPECT_FALSE(pass.SetVertexConstant("rate", std::bit_cast<uint32_t>(9.0f))) << "a pixel name";
    EXPECT_EQ(rate, 0.0f);
    EXPECT_EQ(vertexScale, 0.0f);

    EXPECT_TRUE(pass.SetPixelConstant("rate", std::bit_cast<uint32_t>(0.25f)));
    EXPECT_TRUE(pass.SetVertexConstant("Scale", std::bit_cast<uint32_t>(-3.0f)));
    // These two variables are written directly, past the setters. The pass holds their addresses
    // and reads them at UpdateConstants, so a registered variable must stay alive as long as the
    // pass is updated.
    bias = 2.0f;
    upper = 5.0f;
    EXPECT_EQ(rate, 0.25f);
    EXPECT_EQ(pass.GetProgram().pixelValues[2], 0.0f) << "values reach the program at the next update";
    pass.UpdateConstants();
    EXPECT_EQ(pass.GetProgram().pixelValues[0], 5.0f);
    EXPECT_EQ(pass.GetProgram().pixelValues[1], 2.0f);
    EXPECT_EQ(pass.GetProgram().pixelValues[2], 0.25f);
    EXPECT_EQ(pass.GetProgram().vertexValues[0], -3.0f);

    // Registering a name again moves it to the new location.
    float other = 7.0f;
    // The name keeps its place in the order, so slot 2 now shows 7.0 from `other`, and the 0.25
    // still held in `rate` is no longer read.
    pass.RegisterPixelConstant("rate", &other);
    pass.UpdateConstants();
    EXPECT_EQ(pass.GetProgram().pixelValues[2], 7.0f);
}

TEST(CompositionPass, AThirtyThirdConstantIsRefusedWithAMessage) {
    TestCompositionPass pass(nullptr, 1);
    float values[33] = {};
    // Fills the 32 slots with c100 to c131. The names are equally long, so their byte order is
    // also their numeric order. Each built string dies at the end of its statement, so finding
    // "c131" later relies on the pass not depending on the caller's buffer.
    for (int32_t i = 0; i < 32; ++i) pass.RegisterPixelConstant(("c" + std::to_string(100 + i)).c_str(), &values[i]);
    testsupport::PrintCapture capture;
    pass.RegisterPixelConstant("extra", &values[32]);
    EXPECT_NE(capture.Text().find("\"extra\" ignored"), std::string::npos) << capture.Text();
    EXPECT_FALSE(pass.SetPixelConstant("extra", 1u));
    EXPECT_TRUE(pass.SetPixelConstant("c131", 1u));
    // Replacing a location takes no new slot, so it succeeds while the table is full, and c100 now
    // writes to values[32], the variable that "extra" could not bind.
    pass.RegisterPixelConstant("c100", &values[32]);  // replacing an existing name still works
    EXPECT_TRUE(pass.SetPixelConstant("c100", 4u));
    // Compares bits because 4u is not the pattern of 4.0f: read as a float it is a tiny subnormal
    // number.
    EXPECT_EQ(std::bit_cast<uint32_t>(values[32]), 4u);
}

// The change count is what lets a pass skip registering again what it registered: it must move
// whenever the slots or a location change, and never otherwise.
TEST(CompositionPass, ConstantChangesCountEveryChangeOfSlotsOrLocationsAndNothingElse) {
    // One pass goes through the whole step table, so each step starts from the state left by those
    // before it.
    TestCompositionPass pass(nullptr, 1);
    float a = 1.0f, b = 2.0f, values[32] = {};
    // One action on the shared pass, with whether it must move the change count. The text names
    // the step when its expectation fails.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    // The order matters. "The same name elsewhere" needs "a" already bound to &a, and the refused
    // name needs a full table. The last step clears the pass with DeleteThis(false), and the pass,
    // a local variable, is used again afterwards.
    const Step steps[] = {
        {"a new pixel name", [&] { pass.RegisterPixelConstant("a", &a); }, true},
        {"the same name and location", [&] { pass.RegisterPixelConstant("a", &a); }, false},
        {"the same name elsewhere", [&] { pass.RegisterPixelConstant("a", &b); }, true},
        {"a new vertex name", [&] { pass.RegisterVertexConstant("a", &a); }, true},
        {"the vertex name again", [&] { pass.RegisterVertexConstant("a", &a); }, false},
        {"a null location", [&] { pass.RegisterPixelConstant("n", nullptr); }, false},
        {"a null name", [&] { pass.RegisterPixelConstant(nullptr, &a); }, false},
        {"a value written", [&] { pass.SetPixelConstant("a", 5u); }, false},
        {"filling the pixel slots",
         [&] {
             // Starts at 1 because "a" already holds one pixel slot: 31 new names plus "a" make
             // 32, which leaves no slot for "extra" in the next step.
             for (int32_t i = 1; i < 32; ++i) pass.RegisterPixelConstant(("c" + std::to_string(i)).c_str(), &values[i]);
         },
         true},
        {"a name refused", [&] { pass.RegisterPixelConstant("extra", &a); }, false},
        {"everything cleared", [&] { pass.DeleteThis(false); }, true},
    };
    testsupport::PrintCapture capture;
    for (const Step& step : steps) {
        // Only inequality is checked, not the size of the move, so the step that registers 31
        // names passes however far the count advances.
        const uint32_t before = pass.GetConstantChanges();
        step.act();
        EXPECT_EQ(pass.GetConstantChanges() != before, step.changes) << step.what;
    }
    // After the clear, nothing is copied: the program keeps the values of the last update.
    pass.RegisterPixelConstant("z", &a);
    // "z" is the one pixel name left, so it takes slot 0. It reads 1.0 because the step that wrote
    // 5u went to `b`, where "a" had been moved by then, and left the variable `a` alone.
    pass.UpdateConstants();
    EXPECT_EQ(pass.GetProgram().pixelValues[0], 1.0f) << "only the name registered since";
}

TEST(CompositionPass, GetInputAnswersTheEmptyInputOutOfRange) {
    TestCompositionPass pass(nullptr, 1);
    // Made-up addresses that serve as identities. They are compared and never dereferenced.
    auto* a = reinterpret_cast<KaTextureSurface*>(0x10);
    auto* b = reinterpret_cast<KaTextureSurface*>(0x20);
    pass.AddInput(a);
    // This form gives addressing 0 and filter 1 explicitly, while the calls with a bare texture
    // end up with 3 and 2. Adding `a` twice gives two entries, since inputs are kept by position
    // and not merged by texture.
    pass.AddInput(CompositionPassInput{b, 0, 1});
    pass.AddInput(a);
    struct Case {
        int32_t index;
        KaTextureSurface* texture;
        int32_t addressing, filter;
    };
    // Index 3 is one past the last input, 5 is further out and -1 lies before the first. They
    // answer a null texture with the same 3 and 2 that a bare texture gets, so a caller can read
    // the result without checking the index.
    const Case cases[] = {{0, a, 3, 2}, {1, b, 0, 1}, {2, a, 3, 2}, {3, nullptr, 3, 2}, {5, nullptr, 3, 2},
                          {-1, nullptr, 3, 2}};
    for (const Case& c : cases) {
        const CompositionPassInput input = pass.GetInput(c.index);
        EXPECT_EQ(input.texture, c.texture) << c.index;
        EXPECT_EQ(input.addressing, c.addressing) << c.index;
        EXPECT_EQ(input.filter, c.filter) << c.index;
    }
}

// Two draws with two textures must leave two inputs. If the list were not emptied before each
// setup, the second draw would leave four.
TEST(CompositionPass, DrawRefillsTheInputsEveryTime) {
    TestCompositionPass pass(nullptr, 1);
    pass.inputTextures = {reinterpret_cast<KaTextureSurface*>(0x10), reinterpret_cast<KaTextureSurface*>(0x20)};
    testsupport::PrintCapture capture;  // no channel table: nothing is queued
    pass.Draw();
    pass.Draw();
    EXPECT_EQ(pass.setupCount, 2);
    EXPECT_EQ(pass.GetInputCount(), 2);
}

// Fills what is left of the layer's temporary area.
void FillTempArea() {
    // Takes blocks of 1 MiB until none fits, then of half that size, and so on down to single
    // bytes, so the remainder too small for one size is used up by the smaller ones. KaTempEnd
    // closes each block at its full length, and the loop ends when 1 / 2 gives 0.
    for (int32_t chunk = 1 << 20; chunk >= 1; chunk /= 2)
        while (auto* p = static_cast<uint8_t*>(KaTempBegin(chunk))) KaTempEnd(p + chunk);
}

// The vertex count of the first run of the batch in the environment's entry i; -1 without a run.
int32_t BatchVertices(const KaEnv* env, int32_t i) {
    // A result of 0 differs from -1: 0 means that a run exists but holds no vertices, while -1
    // means there is no entry, no data or no run. The cast is unchecked, so `i` must name an entry
    // whose data is a KaPrimBatchHeader.
    KaQmxEnvEntry* entry = env->GetEntry(i);
    const auto* header = entry != nullptr ? static_cast<const KaPrimBatchHeader*>(entry->GetData()) : nullptr;
    return header != nullptr && header->firstRun != nullptr ? header->firstRun->count : -1;
}

TEST(CompositionPass, AFullTemporaryAreaIsSaidOnceAndLaterFramesDraw) {
    // Declared before the channels and the pass, so it is destroyed after them and the layer
    // outlives what uses it.
    testsupport::LayerSession layer;
    ASSERT_TRUE(layer.Started());
    testsupport::RecordingRenderChannels channels;
    TestCompositionPass pass(nullptr, 5);
    pass.SetPixelShaderSource("Test", "blurMain");
    pass.SetTarget(40, -1, 16, 8);
    pass.inputTextures = {nullptr};
    // Channel 40 is the pass's output channel, so the batches it draws are looked for in this
    // environment.
    const KaEnv* env = channels.Env(40);
    ASSERT_NE(env, nullptr);

    // Must come before the first draw: with the area used up, the pass finds no memory for its
    // vertices.
    FillTempArea();
    testsupport::PrintCapture capture;
    pass.Draw();
    pass.Draw();
    EXPECT_EQ(BatchVertices(env, env->GetEntryCount() - 1), 0) << "no room for the quad";
    const std::string said = capture.Text();
    // This position is used again at the end of the test. The captured text only grows, so a
    // search from `first + 1` finds a repeat from either frame.
    const size_t first = said.find("temporary area is full");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("temporary area is full", first + 1), std::string::npos) << "said once: " << said;
    EXPECT_NE(said.find("CompositionPass 5 (Test blurMain)"), std::string::npos) << said;

    // Ending the frame makes the temporary area available again, which is why the next draw gets
    // its four vertices.
    KaEndFrame();
    pass.Draw();
    ASSERT_GE(env->GetEntryCount(), 1);
    EXPECT_EQ(BatchVertices(env, env->GetEntryCount() - 1), 4) << "the next frame draws its quad";
    // The area is full a second time, now in a later frame. The message must stay away here too,
    // so the pass remembers across frames that it has spoken.
    FillTempArea();
    pass.Draw();
    EXPECT_EQ(capture.Text().find("temporary area is full", first + 1), std::string::npos) << "not again";
}

TEST(CompositionTechnique, InputChannelFollowsTheEnabledTechniqueBefore) {
    // The last pass of this technique writes channel 60, and that is the channel a following
    // technique should read, not 59.
    TestCompositionTechnique first = MakeTechnique({59, 60});
    TestCompositionTechnique empty = MakeTechnique({});
    TestCompositionTechnique second = MakeTechnique({57});
    testsupport::PrintCapture capture;  // Init without device or channel table
    first.Init();
    empty.Init();
    second.Init();
    ASSERT_EQ(first.GetPassCount(), 2);
    EXPECT_EQ(first.Pass(0)->initializedCount, 1);
    EXPECT_EQ(second.Pass(0)->GetInputChannel(), 11) << "first enabled technique";
    second.SetPrevious(&empty);
    EXPECT_EQ(empty.GetLastPass(), nullptr);
    EXPECT_EQ(second.Pass(0)->GetInputChannel(), 11) << "the technique before has no passes";
    second.SetPrevious(&first);
    EXPECT_EQ(second.Pass(0)->GetInputChannel(), 60) << "last pass of the technique before";
    EXPECT_EQ(first.Pass(1)->GetInputChannel(), 11) << "a technique's own passes read the same input";
    first.Release();
    empty.Release();
    second.Release();
}

TEST(CompositionTechnique, SetConstantTriesPassesInOrderVertexBeforePixel) {
    TestCompositionTechnique technique = MakeTechnique({59, 60});
    testsupport::PrintCapture capture;
    technique.Init();
    float pass1Pixel = 0.0f, pass2Vertex = 0.0f, pass2Pixel = 0.0f, pass1Vertex = 0.0f;
    // "Rate" is a pixel name in the first pass and a vertex name in the second. This tells the two
    // possible search orders apart: trying every vertex table first would put 0.5 into
    // pass2Vertex.
    technique.Pass(0)->RegisterPixelConstant("Rate", &pass1Pixel);
    technique.Pass(1)->RegisterVertexConstant("Rate", &pass2Vertex);
    // "Both" shares the variable pass2Vertex with "Rate", so the check that it is still 0 has to
    // come before "Both" is set to 2.0.
    technique.Pass(1)->RegisterVertexConstant("Both", &pass2Vertex);
    technique.Pass(1)->RegisterPixelConstant("Both", &pass2Pixel);
    technique.Pass(0)->RegisterVertexConstant("Only1", &pass1Vertex);

    EXPECT_TRUE(technique.SetConstant("Rate", std::bit_cast<uint32_t>(0.5f)));
    EXPECT_EQ(pass1Pixel, 0.5f);
    EXPECT_EQ(pass2Vertex, 0.0f) << "stops at the first pass that has the name";
    EXPECT_TRUE(technique.SetConstant("Both", std::bit_cast<uint32_t>(2.0f)));
    EXPECT_EQ(pass2Vertex, 2.0f);
    EXPECT_EQ(pass2Pixel, 0.0f) << "vertex before pixel within a pass";
    EXPECT_FALSE(technique.SetConstant("Nobody", std::bit_cast<uint32_t>(1.0f)));
    EXPECT_EQ(pass1Pixel, 0.5f);
    EXPECT_EQ(pass2Pixel, 0.0f);
    technique.Release();
}

TEST(CompositionTechnique, NamesOfEveryTypeAndNoneBeyond) {
    // The position in this array is the type number, so the order of the names is part of what is
    // tested.
    const char* const names[] = {"HDR",        "ScarEmission", "MaterialGlare", "WeaponCompose", "WaterWave",
                                 "SMAA",       "Sepia",        "RadialBlur",    "ColorFilter",   "SoftParticles",
                                 "DepthOfField", "Border",     "VolumeLight",   "Refraction",    "Depth"};
    for (int32_t type = 0; type < 15; ++type)
        EXPECT_STREQ(MakeTechnique({}, type).GetName(), names[type]) << type;
    // Types 15 and -1 lie just outside the range 0 to 14. EXPECT_STREQ tells a null pointer from
    // an empty string, so the name must be a real, empty string.
    EXPECT_STREQ(MakeTechnique({}, 15).GetName(), "");
    EXPECT_STREQ(MakeTechnique({}, -1).GetName(), "");
}

TEST(CompositionTechnique, PassListPositionsLookupsAndDisabledPassesSkipped) {
    TestCompositionTechnique technique = MakeTechnique({59, 60});
    EXPECT_TRUE(technique.IsEnabled());
    EXPECT_EQ(technique.GetViewerFlag(), 0);
    EXPECT_EQ(technique.GetPrevious(), nullptr);
    testsupport::PrintCapture capture;
    technique.Init();
    // The ids of the list go from {1, 2} to {1, 9, 2} with the insertion at position 1, then to
    // {1, 9, 2, 1} with position -1, which appends. The test deletes neither pass itself after
    // handing it to AddPass.
    auto* inserted = new TestCompositionPass(&technique, 9);
    technique.AddPass(inserted, 1);
    auto* appended = new TestCompositionPass(&technique, 1);  // same id as the first pass
    technique.AddPass(appended, -1);
    ASSERT_EQ(technique.GetPassCount(), 4);
    EXPECT_EQ(technique.GetPass(1), inserted);
    EXPECT_EQ(technique.GetPass(3), appended);
    EXPECT_EQ(technique.GetLastPass(), appended);
    EXPECT_EQ(technique.GetPass(4), nullptr);
    EXPECT_EQ(technique.GetPass(-1), nullptr);
    EXPECT_EQ(technique.FindPass(9), inserted);
    EXPECT_EQ(technique.FindPass(1), technique.GetPass(0)) << "the first pass with the id";
    EXPECT_EQ(technique.FindPass(5), nullptr);

    float value[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (int32_t i = 0; i < 4; ++i) technique.Pass(i)->RegisterPixelConstant("Value", &value[i]);
    // Position 2 is the pass with id 2, moved there by the insertion. While disabled it is passed
    // over by both Update and Draw, so its program value stays 0 and its setup is not run.
    technique.Pass(2)->SetEnabled(false);
    technique.Update();
    technique.Draw();
    for (int32_t i = 0; i < 4; ++i) {
        const bool enabled = i != 2;
        EXPECT_EQ(technique.Pass(i)->GetProgram().pixelValues[0], enabled ? value[i] : 0.0f) << i;
        EXPECT_EQ(technique.Pass(i)->setupCount, enabled ? 1 : 0) << i;
    }
    technique.Release();
    // The technique is a local variable and is still queried below, so this call must empty the
    // pass list without freeing the object.
    technique.DeleteThis(false);
    EXPECT_EQ(technique.GetPassCount(), 0);
    EXPECT_EQ(technique.GetLastPass(), nullptr);
}

}  // namespace
