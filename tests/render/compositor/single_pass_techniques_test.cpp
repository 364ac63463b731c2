// The six single-pass techniques under the manager without a device: pass tables, constants,
// owned targets, per-frame camera steps, the refraction input switch and the script setters.
#include <bit>

#include "compositor_test_rig.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/compositor_script.h"
#include "render/compositor/single_pass_techniques.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"

namespace compositortest {
namespace {

// Adds techniques to a manager by type number and reads back what they set up and what they do in
// a frame. Three routes are followed: constants reach the pass's program through Update, inputs
// are gathered by Draw, and camera work and the linking of inputs to outputs happen in the Main
// and Pre tasks. The fixture supplies a camera table and screens, and takes the environments off
// these output channels so that a Draw stops after gathering. The last two tests add fourteen
// types in boot order and check the script calls and the chain from one enabled technique to the
// next.
constexpr int32_t kSinglePassOutputs[] = {30, 56, 57, 59, 60, 62};

// Used both for an expected row and for the copy taken from a pass after its Draw, so the two
// compare field by field.
struct ExpectedInput {
    KaTextureSurface* texture;
    int32_t addressing, filter;
};

class SinglePassTest : public CompositorTest {
protected:
    void SetUp() override {
        CompositorTest::SetUp();
        // The table has to exist before environments can be filled from its slots.
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists());
        // Slot 9 is the scene camera on channel 11, and slot 11 serves channel 13. The projection
        // test writes to the slots and reads channel 13 back through its environment.
        CameraTable_FillEnv(m_Channels->Env(11), 9);
        CameraTable_FillEnv(m_Channels->Env(13), 11);
        // These are the channels whose targets SoftParticles, Border and Refraction create. The
        // target test reads the size and offset from these screens.
        for (int32_t channel : {13, 55, 61}) {
            m_Screens[channel] = new KaScreen();
            m_Channels->Env(channel)->SetScreen(m_Screens[channel]);
        }
        // Without environments on the output channels a pass's Draw only gathers its inputs.
        for (int32_t channel : kSinglePassOutputs) RenderChannel_RegisterEnv(channel, nullptr);
    }
    void TearDown() override {
        // The manager goes first, while the screens and cameras that its techniques work with are
        // still attached. The check covers a test that ended before creating one.
        if (CompositorManager* manager = CompositorMgr_Get()) delete manager;
        // Channel 11 got no screen here, but it has a camera from the table that must be detached
        // before the table is destroyed.
        for (int32_t channel : {11, 13, 55, 61}) {
            m_Channels->Env(channel)->SetScreen(nullptr);
            m_Channels->Env(channel)->SetCamera(nullptr);
        }
        // The array is indexed by channel and is mostly null. Screens are released after the
        // environments have let go of them, so no environment is left pointing at one.
        for (KaScreen* screen : m_Screens)
            if (screen != nullptr) screen->Release();
        CameraTable_Destroy();
        CompositorTest::TearDown();
    }
    // Gives null when the manager has no technique of this type. A dynamic_cast of that null is
    // null too, so the callers' ASSERT_NE catches both a missing pass and one of the wrong class.
    // A manager must exist.
    CompositionPass* FirstPass(int32_t type) {
        CompositionTechnique* technique = CompositorMgr_Get()->FindTechnique(type);
        return technique != nullptr ? technique->GetPass(0) : nullptr;
    }
    static std::vector<ExpectedInput> Inputs(CompositionPass* pass) {
        testsupport::PrintCapture quiet;
        // Inputs are filled in by Draw, so reading them without it would show the state of an
        // earlier one.
        pass->Draw();
        std::vector<ExpectedInput> inputs;
        for (int32_t i = 0; i < pass->GetInputCount(); ++i)
            inputs.push_back({pass->GetInput(i).texture, pass->GetInput(i).addressing, pass->GetInput(i).filter});
        return inputs;
    }
    static void ExpectInputs(CompositionPass* pass, const std::vector<ExpectedInput>& expected, const char* what) {
        const std::vector<ExpectedInput> inputs = Inputs(pass);
        // An ASSERT in a helper leaves just the helper, not the calling test. It is needed here
        // because the loop indexes both vectors by the expected size.
        ASSERT_EQ(inputs.size(), expected.size()) << what;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(inputs[i].texture, expected[i].texture) << what << " input " << i;
            EXPECT_EQ(inputs[i].addressing, expected[i].addressing) << what << " input " << i;
            EXPECT_EQ(inputs[i].filter, expected[i].filter) << what << " input " << i;
        }
    }

    // Indexed by channel number, with the fixture holding a reference to the three that it
    // creates.
    KaScreen* m_Screens[kRenderChannelCount] = {};
};

// In each row the camera slot is the output channel minus 5, for example 56 and 51. The rows pile
// up in one manager, yet the first input stays channel 11, since no Pre task runs here to link a
// technique to the one before it.
TEST_F(SinglePassTest, PassTables) {
    struct Row {
        int32_t type;
        const char* name;
        int32_t channel, cameraSlot;
        std::vector<ExpectedInput> inputs;
    };
    const ExpectedInput image{ColourMarker(11), 3, 2};
    const Row rows[] = {
        {11, "Border", 56, 51, {image, {DepthMarker(11), 3, 2}, {ColourMarker(55), 3, 2}, {DepthMarker(55), 3, 2}}},
        {8, "ColorFilter", 57, 52, {image}},
        {7, "RadialBlur", 60, 55, {image}},
        {13, "Refraction", 62, 57, {image, {ColourMarker(61), 3, 2}}},
        {6, "Sepia", 59, 54, {image}},
        {9, "SoftParticles", 30, 25, {image, {ColourMarker(13), 3, 2}}},
    };
    CompositorManager* manager = Create();
    for (const Row& row : rows) {
        Add(manager, {row.type});
        CompositionTechnique* technique = manager->FindTechnique(row.type);
        ASSERT_NE(technique, nullptr) << row.name;
        EXPECT_STREQ(technique->GetName(), row.name);
        ASSERT_EQ(technique->GetPassCount(), 1) << row.name;
        CompositionPass* pass = technique->GetPass(0);
        EXPECT_EQ(pass->GetPassId(), 0) << row.name;
        EXPECT_EQ(pass->GetOutputChannel(), row.channel) << row.name;
        EXPECT_EQ(pass->GetCameraSlot(), row.cameraSlot) << row.name;
        EXPECT_EQ(pass->GetWidth(), 320u) << row.name;
        EXPECT_EQ(pass->GetHeight(), 240u) << row.name;
        ExpectInputs(pass, row.inputs, row.name);
    }
}

TEST_F(SinglePassTest, ConstantsStartFromTheTableAndKeepWhatTheCompositorSets) {
    struct Row {
        int32_t type;
        // The position in this list is also the index into pixelValues, so a new constant must go
        // in at its place in name order.
        std::vector<std::pair<const char*, float>> constants;  // in name order, as the program holds them
    };
    const Row rows[] = {
        {8, {{"Blue", 1.0f}, {"Brightness", 0.0f}, {"Contrast", 0.1f}, {"Gamma", 1.0f}, {"Green", 1.0f},
             {"Red", 1.0f}, {"Saturation", 0.3f}}},
        {7, {{"CenterX", 0.5f}, {"CenterY", 0.5f}, {"SampleDist", 0.4f}, {"SampleStrength", 2.2f}}},
        {13, {{"EnableDepthWritting", 0.0f}}},
        {6, {{"Depth", 0.08f}, {"Intensity", 0.12f}, {"Rate", 0.0f}}},
        {11, {}},
        {9, {}},
    };
    CompositorManager* manager = Create();
    for (const Row& row : rows) {
        Add(manager, {row.type});
        CompositionTechnique* technique = manager->FindTechnique(row.type);
        // The program receives the values in Update, so one runs before the defaults are read and
        // another after the changes.
        technique->Update();
        // The reference is kept over the second Update, so the later reads see the same program
        // object.
        const KaPostShader& program = technique->GetPass(0)->GetProgram();
        for (size_t i = 0; i < row.constants.size(); ++i)
            EXPECT_EQ(program.pixelValues[i], row.constants[i].second) << row.type << " " << row.constants[i].first;
        // Each constant gets its own number, 10, 11, 12 and so on, so two swapped constants would
        // fail. RadialBlur's SampleDist, third in its list, becomes 12.
        for (size_t i = 0; i < row.constants.size(); ++i)
            CompositorSetConstant(row.type, row.constants[i].first, 10.0 + static_cast<double>(i));
        technique->Update();
        for (size_t i = 0; i < row.constants.size(); ++i)
            EXPECT_EQ(program.pixelValues[i], 10.0f + static_cast<float>(i)) << row.type << " " << row.constants[i].first;
        // For types 11 and 9 the loops above have nothing to do, and this refusal of an unknown
        // name is their one check.
        EXPECT_FALSE(technique->SetConstant("Unregistered", 0u));
    }
}

TEST_F(SinglePassTest, BorderRefractionAndSoftParticlesOwnTheirChannelTargets) {
    CompositorManager* manager = Create();
    struct Row {
        int32_t type, channel, width, height;
        float screenWidth, screenHeight;
    };
    // Type 9 draws its layer at half size, 160 x 120 for a 320 x 240 display. The other two use
    // the full size.
    const Row rows[] = {{11, 55, 320, 240, 320.0f, 240.0f}, {13, 61, 320, 240, 320.0f, 240.0f},
                        {9, 13, 160, 120, 160.0f, 120.0f}};
    for (const Row& row : rows) {
        // Emptied before each add, so the front entry is the first target call of this technique.
        m_Channels->targetCalls.clear();
        Add(manager, {row.type});
        ASSERT_FALSE(m_Channels->targetCalls.empty());
        const auto& created = m_Channels->targetCalls.front();
        EXPECT_EQ(created.op, "create") << row.type;
        EXPECT_EQ(created.channel, row.channel) << row.type;
        EXPECT_EQ(created.width, row.width) << row.type;
        EXPECT_EQ(created.height, row.height) << row.type;
        // The starting values differ from the expected ones, so a getter that wrote nothing would
        // fail.
        float left = -1, top = -1, right = 0, bottom = 0, dx = 0, dy = 0;
        m_Screens[row.channel]->GetRect(&left, &top, &right, &bottom);
        m_Screens[row.channel]->GetOffset(&dx, &dy);
        EXPECT_EQ(left, 0.0f);
        EXPECT_EQ(top, 0.0f);
        EXPECT_EQ(right, row.screenWidth) << row.type;
        EXPECT_EQ(bottom, row.screenHeight) << row.type;
        // The offset is half the size, the middle of the target: 80 and 60 for type 9.
        EXPECT_EQ(dx, row.screenWidth * 0.5f) << row.type;
        EXPECT_EQ(dy, row.screenHeight * 0.5f) << row.type;
    }
    for (const Row& row : rows) {
        m_Channels->targetCalls.clear();
        manager->RemoveTechnique(row.type);
        bool released = false;
        // A removal may record other target calls as well, so a release of the technique's own
        // channel counts wherever it stands.
        for (const auto& call : m_Channels->targetCalls) released |= call.op == "release" && call.channel == row.channel;
        EXPECT_TRUE(released) << row.type;
    }
}

TEST_F(SinglePassTest, BorderReadsItsWidthOnceAndForcesTheNearDistanceWhileEnabled) {
    CompositorManager* manager = Create();
    Add(manager, {11});
    auto* border = dynamic_cast<BorderTechnique*>(manager->FindTechnique(11));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->GetBorderWidth(), 0.0f) << "no script state: the global reads 0";
    KaCamera* game = CameraTable_GetCamera(9);
    struct Step {
        int32_t enabled;
        float given, expected;
    };
    // The near distance is set again in each step because the Main before it may have overwritten
    // it. Both 5.0 and 0.5 end at 0.1 while the technique is enabled, so the result does not
    // depend on the value given; once disabled, 5.0 stays.
    for (const Step& step : {Step{1, 5.0f, 0.1f}, Step{1, 0.5f, 0.1f}, Step{0, 5.0f, 5.0f}}) {
        border->SetEnabled(step.enabled);
        game->SetNear(step.given);
        m_Tasks.RunMain();
        EXPECT_FLOAT_EQ(game->GetNear(), step.expected) << step.enabled << " " << step.given;
    }
}

void SetProjection(KaCamera* camera, int32_t fovy, float aspect, float nearZ, float farZ) {
    camera->SetFovy(fovy);
    camera->SetAspect(aspect);
    camera->SetNear(nearZ);
    camera->SetFar(farZ);
}

// Floats are compared exactly because the projection is copied without arithmetic, and values such
// as 1.25 and 901 have exact float forms.
void ExpectProjection(KaCamera* camera, int32_t fovy, float aspect, float nearZ, float farZ, const char* what) {
    EXPECT_EQ(camera->GetFovy(), fovy) << what;
    EXPECT_EQ(camera->GetAspect(), aspect) << what;
    EXPECT_EQ(camera->GetNear(), nearZ) << what;
    EXPECT_EQ(camera->GetFar(), farZ) << what;
}

TEST_F(SinglePassTest, SoftParticlesAndRefractionCopyTheSceneProjectionEveryFrame) {
    CompositorManager* manager = Create();
    Add(manager, {9, 13});
    KaCamera* scene = CameraTable_GetCamera(9);
    // The second frame uses other numbers, 7001, 2.25, 3 and 901, so a copy made just once would
    // fail.
    for (int32_t frame = 0; frame < 2; ++frame) {
        SetProjection(scene, 7000 + frame, 1.25f + frame, 2.0f + frame, 900.0f + frame);
        // Both destinations are overwritten before Main, so what the previous frame copied cannot
        // pass for this frame's work.
        SetProjection(CameraTable_GetCamera(11), 1, 1.0f, 1.0f, 1.0f);
        SetProjection(CameraTable_GetCamera(56), 1, 1.0f, 1.0f, 1.0f);
        m_Tasks.RunMain();
        // Read through the environment and not from slot 11, which also shows that the channel
        // still uses the camera that was updated.
        ExpectProjection(m_Channels->Env(13)->GetCamera(), 7000 + frame, 1.25f + frame, 2.0f + frame, 900.0f + frame,
                         "channel 13");
        ExpectProjection(CameraTable_GetCamera(56), 7000 + frame, 1.25f + frame, 2.0f + frame, 900.0f + frame,
                         "slot 56");
    }
    manager->DisableAll();
    // Set back to ones after the disabling, so any copy made by the next Main would show.
    SetProjection(CameraTable_GetCamera(56), 1, 1.0f, 1.0f, 1.0f);
    m_Tasks.RunMain();
    ExpectProjection(CameraTable_GetCamera(56), 1, 1.0f, 1.0f, 1.0f, "not while disabled");
}

TEST_F(SinglePassTest, RefractionBindsTheDepthInputsOnlyAboveOneHalf) {
    CompositorManager* manager = Create();
    Add(manager, {13});
    const ExpectedInput image{ColourMarker(11), 3, 2}, objects{ColourMarker(61), 3, 2};
    const ExpectedInput sceneDepth{DepthMarker(11), 3, 2}, objectDepth{DepthMarker(61), 3, 2};
    struct Case {
        double value;
        bool depth;
    };
    // The limit itself counts as off: 0.5 gives two inputs and 0.50001 gives four. The cases
    // alternate, so the depth inputs must be dropped again as well as added.
    for (const Case& c : {Case{1.0, true}, Case{0.5, false}, Case{0.50001, true}, Case{0.0, false}}) {
        // No Update runs between this and the Draw in ExpectInputs, so the new value has to take
        // effect when the inputs are gathered.
        CompositorSetConstant(13, "EnableDepthWritting", c.value);
        // The depth inputs follow the two colour inputs, and ExpectInputs compares by position, so
        // the order counts.
        const std::vector<ExpectedInput> expected =
            c.depth ? std::vector<ExpectedInput>{image, objects, sceneDepth, objectDepth}
                    : std::vector<ExpectedInput>{image, objects};
        ExpectInputs(FirstPass(13), expected, std::to_string(c.value).c_str());
    }
}

TEST_F(SinglePassTest, ColorFilterRebuildsItsShadersOnlyWhenTheSwitchChanges) {
    CompositorManager* manager = Create();
    Add(manager, {8});
    auto* pass = dynamic_cast<ColorFilterPass*>(FirstPass(8));
    ASSERT_NE(pass, nullptr);
    // Runs one Update and counts how often the vertex shader's path is printed, taking one such
    // line as one build. If the text of that message changes, the count falls to 0 and the test
    // must follow.
    auto builds = [&]() {
        testsupport::PrintCapture capture;
        manager->FindTechnique(8)->Update();
        const std::string text = capture.Text();
        int32_t count = 0;
        for (size_t at = text.find("File: ./fs/shader/PostProcessing.vs"); at != std::string::npos;
             at = text.find("File: ./fs/shader/PostProcessing.vs", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(builds(), 0) << "built by Init with the switch at 0";
    // Setting the switch builds nothing by itself; the next Update does. A second Update with the
    // same value builds nothing, and going back to 0 is a change again and costs another build.
    pass->SetColorSpace(1);
    EXPECT_EQ(builds(), 1);
    EXPECT_EQ(builds(), 0);
    pass->SetColorSpace(0);
    EXPECT_EQ(builds(), 1);
}

TEST_F(SinglePassTest, ScriptSettersReachOnlyTheirOwnPassClass) {
    // Type 6, Sepia, is not in this list, which lets the test call its setter while no such pass
    // exists.
    const int32_t bootOrder[] = {1, 2, 10, 9, 12, 13, 0, 11, 3, 4, 8, 7, 5, 14};
    CompositorManager* manager = Create();
    {
        testsupport::PrintCapture quiet;
        for (int32_t type : bootOrder) CompositorManager_AddTechnique(type, -1);
    }
    CompositorManager_Reset();
    // With no Sepia pass in the manager, neither the setter nor the enabling below may create one.
    SepiaSetParam(0.5f, 0.6f, 0.7f);
    EXPECT_EQ(manager->FindTechnique(6), nullptr) << "not created at start-up";
    CompositorEnable(6);
    EXPECT_EQ(manager->FindTechnique(6), nullptr);

    // Four different values, so parameters stored in the wrong order would show.
    RadialBlur_SetParam(0.1f, 0.2f, 0.3f, 0.4f);
    auto* blur = dynamic_cast<RadialBlurPass*>(FirstPass(7));
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->centerX, 0.1f);
    EXPECT_EQ(blur->centerY, 0.2f);
    EXPECT_EQ(blur->sampleDist, 0.3f);
    EXPECT_EQ(blur->sampleStrength, 0.4f);

    // Added by hand, so the same kind of call that had no pass to reach before now finds one.
    Add(manager, {6});
    Sepia_SetParam(0.5f, 0.6f, 0.7f);
    auto* sepia = dynamic_cast<SepiaPass*>(FirstPass(6));
    ASSERT_NE(sepia, nullptr);
    EXPECT_EQ(sepia->intensity, 0.5f);
    EXPECT_EQ(sepia->depth, 0.6f);
    EXPECT_EQ(sepia->rate, 0.7f);
}

// The boot's add order and reset, then the game manager's stage-start switches, against the
// classes registered today.
TEST_F(SinglePassTest, BootOrderAndStageStartRunAgainstTheRegisteredClasses) {
    const int32_t bootOrder[] = {1, 2, 10, 9, 12, 13, 0, 11, 3, 4, 8, 7, 5, 14};
    CompositorManager* manager = Create();
    {
        testsupport::PrintCapture capture;
        for (int32_t type : bootOrder) CompositorManager_AddTechnique(type, -1);
        EXPECT_EQ(capture.Text().find("has no class"), std::string::npos) << "every type has its class";
    }
    // Each add passed -1, and the list keeps the order of the calls. The chain checked at the end
    // depends on that order.
    EXPECT_EQ(Types(manager), (std::vector<int32_t>(std::begin(bootOrder), std::end(bootOrder))));
    CompositorManager_Reset();
    // Reset switches the techniques off but leaves them in the manager, where the enabling below
    // finds them by type.
    for (int32_t i = 0; i < manager->GetTechniqueCount(); ++i) EXPECT_EQ(manager->GetTechniqueAt(i)->IsEnabled(), 0);
    // With nothing enabled there is no final image, shown as -1.
    EXPECT_EQ(manager->GetOutputChannel(), -1);

    CompositorMgr_EnableTechnique(10, 0);
    // This order differs from the add order on purpose of the check below: type 9 is enabled
    // first, yet it still reads from type 2, which stands before it in the list.
    for (int32_t type : {9, 0, 1, 2, 3, 4, 11, 8, 5}) CompositorMgr_EnableTechnique(type, 1);
    struct Expect {
        int32_t type, enabled;
    };
    // Types 13, 7, 12 and 14 are not named in the switches above and stay off after the reset;
    // type 10 is switched off by name.
    for (const Expect& e : {Expect{1, 1}, Expect{2, 1}, Expect{9, 1}, Expect{13, 0}, Expect{0, 1}, Expect{11, 1},
                            Expect{3, 1}, Expect{4, 1}, Expect{8, 1}, Expect{7, 0}, Expect{10, 0}, Expect{12, 0},
                            Expect{5, 1}, Expect{14, 0}})
        EXPECT_EQ(manager->FindTechnique(e.type)->IsEnabled(), e.enabled) << e.type;
    // Pre links each enabled technique to the nearest enabled one before it in the list. Type 7
    // stands between 8 and 5 but is off, so 5 reads channel 57 from type 8 and not 60 from type 7.
    m_Tasks.RunPre();
    EXPECT_EQ(manager->GetOutputChannel(), 65) << "the anti-aliasing is the last enabled";
    EXPECT_EQ(FirstPass(5)->GetInputChannel(), 57) << "after the colour filter";
    EXPECT_EQ(FirstPass(8)->GetInputChannel(), 25) << "after the water wave";
    EXPECT_EQ(FirstPass(11)->GetInputChannel(), 54) << "after the HDR tone mapping";
    EXPECT_EQ(FirstPass(9)->GetInputChannel(), 23) << "after the material glare";
}

}  // namespace
}  // namespace compositortest
