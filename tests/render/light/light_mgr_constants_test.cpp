/*
 * Checks what the light manager writes into the channels' user vectors and how its background,
 * effect and spot lights change from frame to frame. Most tests set state through the LightMgr_
 * functions, step time with Main(), and then read the vectors, the light records or the background
 * light itself. Vector 45 is filled by Draw(), so tests of the scales have to call it. Tests that
 * depend on who is playing keep a LightPlayers object alive while the manager runs. The last test
 * stands outside the fixture because it needs a process without a manager.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "light_mgr_fixture.h"
#include "player/player_mgr_services.h"
#include "render/light_enums.h"
#include "scenegfx/math/ka_random.h"
#include "support/framework/print_capture.h"

namespace {

using lighttest::LightMgrTest;

// Answers the manager's player queries from plain arrays. The constructor installs the object
// globally and the destructor takes it out again, so it must outlive the Main() calls that rely on
// it, and two of them must not overlap.
class LightPlayers : public PlayerMgrQueries {
public:
    LightPlayers() { PlayerMgr_SetQueries(this); }
    ~LightPlayers() override { PlayerMgr_SetQueries(nullptr); }
    int32_t IsPlaying(int32_t player, int32_t flag) override {
        // Keeps the flag of each query so that a test can check afterwards how the manager asked.
        flags.push_back(flag);
        return player >= 0 && player < 2 ? playing[player] : 0;
    }
    int32_t GetPlayingSide(int32_t, int32_t) override { return -1; }
    int32_t GetDirection(int32_t player, float out[4]) override {
        std::memcpy(out, direction[player], 4 * sizeof(float));
        return 1;
    }
    int32_t playing[2] = {0, 0};
    // The two players face different ways, so that a mix-up between vectors 35 and 36 would show.
    float direction[2][4] = {{0.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}};
    std::vector<int32_t> flags;
};

class LightConstantsTest : public LightMgrTest {
protected:
    // Steps without Draw(). The fixture's timer gives one frame per call, so count is also the
    // number of frames that pass.
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) mgr->Main();
    }
    float Intensity(int32_t index) { return mgr->GetBGPointLight(index)->intensity; }
};

// Gives each input its own value so that a swapped component is noticed. Background light 2
// appears in three vectors eight apart: 13 holds position and intensity, 21 the type 3 with its
// settings 7 and 9, and 29 the colour. Of the spot parameters, -0.5 and 10 go to vector 37, and 30
// and 45 to vectors 41 and 42.
TEST_F(LightConstantsTest, TheVectorTable) {
    LightPlayers players;
    players.playing[0] = 1;
    players.playing[1] = 1;
    LightMgr_SetBGPointLightEnable(1);
    LightMgr_EnableSpotLight(1);
    LightMgr_SetSpotLightParam(-0.5f, 10.0f, 30.0f, 45.0f);
    LightMgr_AddBGPointLightFull(2, 1.0f, 2.0f, 3.0f, 0.2f, 0.4f, 0.6f, 7.0f, 9.0f, 3.0f, 0.0f);
    LightMgr_SetSpecularScale(0.5f);
    LightMgr_SetDualparaboloidScale(0.25f);
    LightMgr_SetBGPointLightRGBScale(2.0f);
    mgr->Main();
    // Needed for vector 45, which takes the dual paraboloid, specular and RGB scales in that
    // order: 0.25, 0.5, 2.
    mgr->Draw();
    struct Case {
        int32_t vector;
        std::vector<int32_t> channels;
        float x, y, z, w;
    };
    const std::vector<int32_t> lit = {10, 11, 13, 16, 68, 0, 1};
    const Case cases[] = {
        {0, lit, 0, 0, 0, 0},
        {1, lit, 1, 1, 1, 4},
        {10, {11}, 1, 0, 0, 0},
        {13, {11}, 1, 2, 3, 1},  // light 2: position (identity view without a game camera), intensity
        {21, {11}, 3, 7, 9, 0},
        {29, {11}, 0.2f, 0.4f, 0.6f, 0},
        {35, {11}, 0, 0, 1, 0},
        {36, {11}, 1, 0, 0, 0},
        {37, {11}, -0.5f, 10, 2.5f, 2.5f},
        {39, {11}, 0, 0, 1, 2.5f},
        {40, {11}, 0, 0, 1, 2.5f},
        {41, {11}, 0, 30, 45, 0},
        {42, {11}, 0, 30, 45, 0},
        {43, {11}, 1, 1, 0.9f, 1},
        {44, {11}, 1, 1, 0.9f, 1},
        {45, {11, 68, 16}, 0.25f, 0.5f, 2.0f, 0},
    };
    for (const Case& c : cases) {
        for (int32_t channel : c.channels) {
            const std::string what = "vector " + std::to_string(c.vector) + " channel " + std::to_string(channel);
            ExpectVector(Vector(channel, c.vector), c.x, c.y, c.z, c.w, what.c_str());
        }
    }
    // Channel-11 vectors are not written elsewhere.
    for (int32_t vector : {10, 13, 37, 45}) ExpectVector(Vector(10, vector), 0, 0, 0, 0, "channel 10");
    ExpectVector(Vector(12, 1), 0, 0, 0, 0, "channel 12");
    // Playing is asked without the continue flag.
    for (int32_t flag : players.flags) EXPECT_EQ(flag, 0);
}

TEST_F(LightConstantsTest, DisabledBackgroundLightsWriteVectorTenOnlyAndFreezeTheRest) {
    LightMgr_SetBGPointLightEnable(1);
    LightMgr_AddBGPointLightFull(0, 5.0f, 6.0f, 7.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 3.0f, 0.0f);
    mgr->Main();
    ExpectVector(Vector(11, 11), 5, 6, 7, 1, "enabled");
    // Moved after the last enabled frame, so vector 11 would read 8, 8, 8 if the disabled frame
    // still copied positions.
    LightMgr_SetBGPointLightPos(0, 8.0f, 8.0f, 8.0f);
    LightMgr_SetBGPointLightEnable(0);
    mgr->Main();
    ExpectVector(Vector(11, 10), 0, 0, 0, 0, "vector 10");
    ExpectVector(Vector(11, 11), 5, 6, 7, 1, "kept");
}

// The three add functions differ in what they fill in. The short form sets type 1 with a default
// colour and settings, the colour form sets type 2, and the full form takes the type from the
// caller. A variant of 1 starts types 4 and 5 at state 4, while type 3 ignores it.
TEST_F(LightConstantsTest, TheThreeBackgroundLightForms) {
    struct Case {
        const char* name;
        void (*add)(int32_t);
        float colour[4], settings[4];
        int32_t state;
    };
    const Case cases[] = {
        {"position only", [](int32_t i) { LightMgr_AddBGPointLight(i, 1, 2, 3); }, {0.5f, 0.25f, 0.1f, 0}, {1, 20, 15, 0},
         7},
        {"with colour", [](int32_t i) { LightMgr_AddBGPointLightColor(i, 1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5); },
         {0.1f, 0.2f, 0.3f, 0}, {2, 4, 5, 0}, 0},
        {"blink A", [](int32_t i) { LightMgr_AddBGPointLightFull(i, 1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5, 4, 0); },
         {0.1f, 0.2f, 0.3f, 0}, {4, 4, 5, 0}, 0},
        {"blink B", [](int32_t i) { LightMgr_AddBGPointLightFull(i, 1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5, 4, 1); },
         {0.1f, 0.2f, 0.3f, 0}, {4, 4, 5, 0}, 4},
        {"random B", [](int32_t i) { LightMgr_AddBGPointLightFull(i, 1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5, 5, 1); },
         {0.1f, 0.2f, 0.3f, 0}, {5, 4, 5, 0}, 4},
        {"fixed, variant ignored", [](int32_t i) { LightMgr_AddBGPointLightFull(i, 1, 2, 3, 1, 1, 1, 4, 5, 3, 1); },
         {1, 1, 1, 0}, {3, 4, 5, 0}, 0},
    };
    for (const Case& c : cases) {
        const int32_t index = 5;
        // The getter hands out a const pointer, so the cast is what lets the test plant values.
        // State 7 lies outside the sequence's 0 to 5 and 0.5 is neither on nor off, so a field
        // that is left alone can be told from one that is reset.
        BGPointLight& held = const_cast<BGPointLight&>(*mgr->GetBGPointLight(index));
        held.state = 7;  // the position-only form keeps the sequence state
        held.intensity = 0.5f;
        c.add(index);
        const BGPointLight& light = *mgr->GetBGPointLight(index);
        ExpectVector(light.position, 1, 2, 3, 1, c.name);
        ExpectVector(light.colour, c.colour[0], c.colour[1], c.colour[2], c.colour[3], c.name);
        ExpectVector(light.settings, c.settings[0], c.settings[1], c.settings[2], c.settings[3], c.name);
        // The start phase depends on the slot, not on the form: slot 5 gets 5 x 8192 = 40960 of
        // the 65536 that make a full turn.
        EXPECT_FLOAT_EQ(light.phase, 5 * 8192.0f) << c.name;
        EXPECT_EQ(light.state, c.state) << c.name;
        EXPECT_FLOAT_EQ(light.intensity, 0.5f) << c.name;
    }
    LightMgr_RemoveBGPointLight(5);
    const BGPointLight& removed = *mgr->GetBGPointLight(5);
    // A removed light keeps w = 1 in its position while its other fields go to zero, and type 0
    // gives no light.
    ExpectVector(removed.position, 0, 0, 0, 1, "removed");
    ExpectVector(removed.settings, 0, 0, 0, 0, "removed");
    ExpectVector(removed.colour, 0, 0, 0, 0, "removed");
    EXPECT_FLOAT_EQ(removed.phase, 0.0f);
}

TEST_F(LightConstantsTest, EachLightTypeAndWhatPauseFreezes) {
    LightMgr_SetBGPointLightEnable(1);
    // Eight flickering lights start out of step.
    for (int32_t i = 0; i < 8; ++i) LightMgr_AddBGPointLight(i, 0, 0, 0);
    // Slots are an eighth of a turn apart, so the eight lights together cover one whole turn.
    for (int32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mgr->GetBGPointLight(i)->phase, i * 8192.0f);
    mgr->Main();
    // Intensity is 0.8 + 0.2 x sin(phase), taken before the phase moves on: light 0 shows sin 0
    // although its phase reads 4096 after the same call.
    EXPECT_NEAR(Intensity(0), 0.8f, 1e-5f);          // sin 0
    EXPECT_NEAR(Intensity(2), 1.0f, 1e-4f);          // sin of a quarter turn
    EXPECT_NEAR(Intensity(6), 0.6f, 1e-4f);          // three quarters
    EXPECT_FLOAT_EQ(mgr->GetBGPointLight(0)->phase, 4096.0f);
    EXPECT_FLOAT_EQ(mgr->GetBGPointLight(7)->phase, 61440.0f);
    // Adding again puts the phase back to the slot's start, so light 1 counts from 8192 and not
    // from the 12288 it had reached.
    LightMgr_AddBGPointLightColor(1, 0, 0, 0, 1, 1, 1, 1, 1);  // slow: 512 per frame
    mgr->Main();
    EXPECT_FLOAT_EQ(mgr->GetBGPointLight(1)->phase, 8192.0f + 512.0f);
    EXPECT_FLOAT_EQ(mgr->GetBGPointLight(7)->phase, 0.0f);  // 65536 wraps
    // Lights 3 and 4 still carry an intensity from their flicker, since adding does not touch it.
    // The values 1 and 0 read below can therefore only come from the paused frames.
    LightMgr_AddBGPointLightFull(3, 0, 0, 0, 1, 1, 1, 1, 1, 3, 0);
    LightMgr_AddBGPointLightFull(4, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0);
    LightMgr_AddBGPointLightFull(5, 0, 0, 0, 1, 1, 1, 1, 1, 4, 0);

    LightMgr_SetBGPointLightPause(1);
    const float before[3] = {Intensity(0), Intensity(1), mgr->GetBGPointLight(5)->phase};
    Frames(5);
    EXPECT_FLOAT_EQ(Intensity(0), before[0]);
    EXPECT_FLOAT_EQ(Intensity(1), before[1]);
    EXPECT_FLOAT_EQ(mgr->GetBGPointLight(5)->phase, before[2]);
    EXPECT_FLOAT_EQ(Intensity(3), 1.0f);  // fixed: also while paused
    EXPECT_FLOAT_EQ(Intensity(4), 0.0f);  // none: also while paused
    LightMgr_SetBGPointLightPause(0);
    mgr->Main();
    EXPECT_NE(Intensity(0), before[0]);
    EXPECT_FLOAT_EQ(LightMgr_GetOnOffChange(3), 1.0f);

    // LightInit restarts the animation only.
    LightMgr_Init();
    // The phases all become 0, so the offsets between slots are gone until the lights are added
    // again. Type and settings stay, as light 5 shows.
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(Intensity(i), 1.0f);
        EXPECT_FLOAT_EQ(mgr->GetBGPointLight(i)->phase, 0.0f);
        EXPECT_EQ(mgr->GetBGPointLight(i)->state, 0);
    }
    EXPECT_FLOAT_EQ(mgr->GetBGPointLight(5)->settings[0], 4.0f);
}

// One round of the blink takes 60 + 12 + 3 + 6 + 180 + 12 = 273 frames over states 0 to 5. The
// seventh entry is state 0 again and proves the wrap.
TEST_F(LightConstantsTest, TheBlinkSequenceTimings) {
    LightMgr_SetBGPointLightEnable(1);
    LightMgr_AddBGPointLightFull(0, 0, 0, 0, 1, 1, 1, 1, 1, render::BG_POINT_LIGHT_TYPE_ANIMATION_BLINK,
                                 render::ANIMATON_BLINK_A);
    // A reference into the manager, so it shows each frame's new values without being fetched
    // again.
    const BGPointLight& light = *mgr->GetBGPointLight(0);
    struct Step {
        int32_t frames;
        float intensity;
    };
    const Step steps[] = {{60, 1}, {12, 0}, {3, 1}, {6, 0}, {180, 1}, {12, 0}, {60, 1}};
    for (const Step& s : steps) {
        const int32_t state = light.state;
        // Stops one frame short to pin the length from both sides: the state must hold after 59
        // frames and change on the 60th.
        Frames(s.frames - 1);
        EXPECT_EQ(light.state, state) << "one frame early";
        mgr->Main();
        EXPECT_FLOAT_EQ(light.intensity, s.intensity) << "after " << s.frames;
        EXPECT_EQ(light.state, state == 5 ? 0 : state + 1);
    }
    // Variant B starts at the fifth step: 180 frames, then on.
    LightMgr_AddBGPointLightFull(1, 0, 0, 0, 1, 1, 1, 1, 1, 4, render::ANIMATON_BLINK_B);
    const BGPointLight& b = *mgr->GetBGPointLight(1);
    // Slot 1 starts at phase 8192. Clearing it lets the step be timed from its beginning; slot 0
    // above starts at 0 and needs no such help.
    const_cast<BGPointLight&>(b).phase = 0.0f;
    Frames(179);
    EXPECT_EQ(b.state, 4);
    mgr->Main();
    EXPECT_EQ(b.state, 5);
}

// Predicts the random lengths by drawing them first, then seeds the generator again so that the
// manager draws the same numbers. This holds only while each step makes one draw, in state order,
// and nothing else draws in between.
TEST_F(LightConstantsTest, TheRandomSequenceWithASeededGenerator) {
    LightMgr_SetBGPointLightEnable(1);
    LightMgr_AddBGPointLightFull(0, 0, 0, 0, 1, 1, 1, 1, 1, render::BG_POINT_LIGHT_TYPE_ANIMATION_RAN, 0);
    const BGPointLight& light = *mgr->GetBGPointLight(0);
    // The durations the sequence draws, from the same seed.
    const float base[6] = {0.3f, 0.05f, 0.025f, 0.2f, 2.0f, 0.2f};
    const float range[6] = {0.5f, 0.05f, 0.025f, 0.1f, 0.5f, 0.1f};
    const float endIntensity[6] = {1, 0, 1, 0, 1, 0};
    KaMathSetFloatSeed(1234, 0);
    float seconds[6];
    // With a draw of 0.1, for example, state 0 lasts 0.3 + 0.1 = 0.4 seconds, which is 24 frames.
    for (int32_t i = 0; i < 6; ++i) seconds[i] = base[i] + KaMathRandFloat(range[i]);
    KaMathSetFloatSeed(1234, 0);
    for (int32_t state = 0; state < 6; ++state) {
        EXPECT_EQ(light.state, state);
        int32_t frames = 0;
        // The limit keeps a state that never ends from hanging the test; the length check below
        // then fails instead.
        while (light.state == state && frames < 1000) {
            mgr->Main();
            ++frames;
            EXPECT_GE(light.intensity, 0.0f);
        }
        const float wanted = seconds[state] * 60.0f;
        // A step ends on the first whole frame that reaches its length, so 24.3 frames take 25
        // calls.
        EXPECT_GE(float(frames), wanted) << state;
        EXPECT_LT(float(frames), wanted + 1.0f) << state;
        EXPECT_FLOAT_EQ(light.intensity, endIntensity[state]) << state;
    }
    EXPECT_EQ(light.state, 0);
}

TEST_F(LightConstantsTest, TheRandomSequenceFadesBeforeItsEnd) {
    LightMgr_SetBGPointLightEnable(1);
    LightMgr_AddBGPointLightFull(0, 0, 0, 0, 1, 1, 1, 1, 1, 5, 0);
    BGPointLight& light = const_cast<BGPointLight&>(*mgr->GetBGPointLight(0));
    // State 5 of 0.25 s: 15 frames, falling by 0.1 from frame 5 on.
    light.state = 5;
    // Sets the length by hand so that the frame numbers do not depend on a random draw.
    light.stepSeconds = 0.25f;
    light.intensity = 1.0f;
    Frames(4);
    EXPECT_FLOAT_EQ(light.intensity, 1.0f);
    Frames(1);
    EXPECT_NEAR(light.intensity, 0.9f, 1e-6f);
    // Frames 5 to 14 take ten steps of 0.1, from 1 down to 0, so the light is dark one frame
    // before the step ends on frame 15.
    Frames(9);
    EXPECT_NEAR(light.intensity, 0.0f, 1e-5f);
    Frames(1);
    EXPECT_EQ(light.state, 0);
    EXPECT_FLOAT_EQ(light.intensity, 0.0f);
}

TEST_F(LightConstantsTest, TheNewestThreeEffectLightsLightSceneFour) {
    // Only the addresses matter: they are the keys by which a light is found again. The values are
    // never read.
    int owners[4];
    const float at[4][4] = {{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 0, 0, 1}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(LightMgr_AddEffectLight(&owners[i], 0.1f * float(i + 1), 0, 0, at[i], 1, 5), 1);
    }
    KaVector p;
    // Reads scene 4's records whichever scene is current, which the last part of the test depends
    // on.
    auto positionOf = [&](int32_t record) {
        mgr->GetRecord(4, record)->light->GetPosition(&p);
        return p.x;
    };
    // Record 0 holds the newest light and the order runs backwards from there, so the first light
    // added, at x = 1, finds no place.
    EXPECT_FLOAT_EQ(positionOf(0), 4.0f);
    EXPECT_FLOAT_EQ(positionOf(1), 3.0f);
    EXPECT_FLOAT_EQ(positionOf(2), 2.0f);
    EXPECT_EQ(Slot(11, 0), mgr->GetRecord(4, 0)->light);
    // Updating an owner replaces its record in place.
    const float moved[4] = {9, 0, 0, 1};
    // Owner 1 keeps its age as well as its place: it stays third in line instead of becoming the
    // newest.
    LightMgr_AddEffectLight(&owners[1], 1, 1, 1, moved, 1, 5);
    EXPECT_EQ(mgr->GetEffectLights().size(), 4u);
    EXPECT_FLOAT_EQ(positionOf(2), 9.0f);
    // Removing the newest brings the oldest back.
    LightMgr_RemoveEffectLight(&owners[3]);
    // The lights left are 1, 9 and 3 in order of age, so record 0 shows 3 and record 2 shows 1.
    EXPECT_FLOAT_EQ(positionOf(0), 3.0f);
    EXPECT_FLOAT_EQ(positionOf(2), 1.0f);
    LightMgr_RemoveEffectLight(&owners[0]);
    LightMgr_RemoveEffectLight(&owners[1]);
    // A missing light is black at the origin.
    EXPECT_FLOAT_EQ(positionOf(1), 0.0f);
    float colour[4];
    mgr->GetRecord(4, 1)->light->GetColor(colour);
    EXPECT_FLOAT_EQ(colour[0] + colour[1] + colour[2], 0.0f);

    // Outside scene 4 an added light waits; removal refreshes whatever the scene.
    mgr->SetLightScene(2);
    LightMgr_AddEffectLight(&owners[0], 1, 1, 1, at[3], 1, 5);
    EXPECT_FLOAT_EQ(positionOf(1), 0.0f);
    // This leaves owner 0 alone, and the refresh finally puts its light, added at x = 4, into
    // record 0.
    LightMgr_RemoveEffectLight(&owners[2]);
    EXPECT_FLOAT_EQ(positionOf(0), 4.0f);
}

TEST_F(LightConstantsTest, ScriptEffectLightKeysNeverMatchAnEffect) {
    // A script light whose key equals an effect's address stays a light of its own (script keys
    // are 15-bit, so this one is never drawn by LightAddEffect below).
    const float at[4] = {1, 0, 0, 1};
    // An owner is a number together with a kind. Both lights use 40000, so the kind alone keeps
    // them apart when adding and when removing.
    const EffectLightOwner script{intptr_t(40000), EffectLightOwnerKind::Script};
    mgr->AddEffectLight(script, 1, 0, 0, at, 1, 2);
    LightMgr_AddEffectLight(reinterpret_cast<const void*>(intptr_t(40000)), 0, 1, 0, at, 1, 2);
    EXPECT_EQ(mgr->GetEffectLights().size(), 2u);
    LightMgr_RemoveEffectLight(reinterpret_cast<const void*>(intptr_t(40000)));
    ASSERT_EQ(mgr->GetEffectLights().size(), 1u);
    EXPECT_EQ(mgr->GetEffectLights()[0].owner, script);
    // LightAddEffect always appends, and LightInit keeps its lights.
    LightMgr_AddEffect(0, 0, 1, 2, 3, 4, 1, 2);
    LightMgr_AddEffect(0, 0, 1, 2, 3, 4, 1, 2);
    LightMgr_Init();
    // One script light from above and two from identical calls: equal arguments do not replace
    // each other.
    ASSERT_EQ(mgr->GetEffectLights().size(), 3u);
    EXPECT_EQ(mgr->GetEffectLights()[2].owner.kind, EffectLightOwnerKind::Script);
}

// The third argument is the clamp's target and the fourth the frames to reach it. The first two go
// straight into y and z of vector 38 with no transition, while w follows the current clamp.
TEST_F(LightConstantsTest, TheSpotClampTransition) {
    LightMgr_EnableSpotLight(1);
    // From construction the clamp stands at its target.
    mgr->SetSpotLightClamp(0.8f, 0.8f, 0.8f, 30.0f);
    mgr->Main();
    EXPECT_FLOAT_EQ(Vector(11, 38)[3], 0.8f);
    // The same target twice: no transition.
    mgr->SetSpotLightClamp(0.7f, 0.6f, 0.8f, 30.0f);
    mgr->Main();
    ExpectVector(Vector(11, 38), 0, 0.7f, 0.6f, 0.8f, "same target");
    // A new target: linear from the old one over the frames.
    LightMgr_SetSpotLightClamp(0.7f, 0.6f, 0.4f, 4.0f);
    // The first frame still shows the old 0.8. After that the clamp falls by (0.8 - 0.4) / 4 = 0.1
    // a frame, reaches 0.4 on the fifth and stays there.
    const float wanted[] = {0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.4f};
    for (float w : wanted) {
        mgr->Main();
        EXPECT_NEAR(mgr->GetCurrentClamp(), w, 1e-6f);
        EXPECT_NEAR(Vector(11, 38)[3], w, 1e-6f);
    }
    // Disabled spots write zeros into vector 38 only.
    LightMgr_EnableSpotLight(0);
    mgr->Main();
    ExpectVector(Vector(11, 38), 0, 0, 0, 0, "disabled");
    ExpectVector(Vector(11, 41), 0, 40, 50, 0, "kept");
}

// Player 1 drives z of vector 37 and w of vector 39, player 2 drives w of vector 37 and w of
// vector 40. The x of vector 38 is 1 as soon as either plays, and does not count them.
TEST_F(LightConstantsTest, PlayerCombinationsOfTheSpotVectors) {
    LightPlayers players;
    LightMgr_EnableSpotLight(1);
    struct Case {
        int32_t p1, p2;
        float v37z, v37w, v38x, v39w, v40w;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {1, 0, 2.5f, 0, 1, 2.5f, 0},
        {0, 1, 0, 2.5f, 1, 0, 2.5f},
        {1, 1, 2.5f, 2.5f, 1, 2.5f, 2.5f},
    };
    for (const Case& c : cases) {
        players.playing[0] = c.p1;
        players.playing[1] = c.p2;
        mgr->Main();
        const std::string what = std::to_string(c.p1) + std::to_string(c.p2);
        ExpectVector(Vector(11, 37), -0.98f, 20, c.v37z, c.v37w, what.c_str());
        EXPECT_FLOAT_EQ(Vector(11, 38)[0], c.v38x) << what;
        ExpectVector(Vector(11, 39), 0, 0, 1, c.v39w, what.c_str());
        ExpectVector(Vector(11, 40), 0, 0, 1, c.v40w, what.c_str());
    }
}

TEST_F(LightConstantsTest, DrawQueuesTheEllipsoidIntoChannelElevenAndWritesTheScales) {
    // Starts from another channel to show that Draw() switches to channel 11 and leaves it
    // current. Code that goes on drawing elsewhere has to select its own channel again.
    KaSetCurrentEnv(Env(13));
    const int32_t before = Env(11)->GetEntryCount();
    mgr->Draw();
    EXPECT_GT(Env(11)->GetEntryCount(), before);
    EXPECT_EQ(KaGetCurrentEnv(), Env(11));
    for (int32_t channel : {11, 68, 16}) ExpectVector(Vector(channel, 45), 1, 1, 1, 0, "defaults");
    ExpectVector(Vector(13, 45), 0, 0, 0, 0, "not a scale channel");
}

TEST_F(LightConstantsTest, BackgroundIndicesOutsideZeroToSevenChangeNothingAndLogOnce) {
    testsupport::PrintCapture capture;
    // Covers the first index past the end, one below zero and one far outside.
    for (int32_t index : {8, -1, 100}) {
        LightMgr_AddBGPointLight(index, 1, 2, 3);
        LightMgr_AddBGPointLightFull(index, 1, 2, 3, 1, 1, 1, 1, 1, 4, 0);
        LightMgr_RemoveBGPointLight(index);
        LightMgr_SetBGPointLightPos(index, 1, 2, 3);
        EXPECT_EQ(LightMgr_GetOnOffChange(index), 0.0f) << index;
    }
    const std::string text = capture.Text();
    EXPECT_NE(text.find("outside 0..7"), std::string::npos);
    // The first and the last match are at the same place, so the text was printed exactly once for
    // all the calls above.
    EXPECT_EQ(text.find("outside 0..7"), text.rfind("outside 0..7"));
    for (int32_t i = 0; i < 8; ++i) ExpectVector(mgr->GetBGPointLight(i)->position, 0, 0, 0, 1, "untouched");
}

}  // namespace

// A plain TEST, because the fixture would create a manager. The assertion guards the precondition:
// a manager left behind by an earlier test would make the zeros below meaningless. The calls
// without a result only have to return.
TEST(LightMgrNoManager, EveryOperationDoesNothingOrAnswersZero) {
    ASSERT_EQ(g_CLightMgr, nullptr);
    const float v[4] = {0, 0, 0, 1};
    float colour[3], direction[4];
    EXPECT_EQ(LightMgr_AddEffectLight(v, 1, 1, 1, v, 1, 2), 0);
    EXPECT_EQ(LightMgr_SetPointLight(0, 0, 1, 1, 1, v, 1, 2), 0);
    EXPECT_EQ(LightMgr_GetParallelLight(0, 0, colour, direction), 0);
    EXPECT_EQ(LightMgr_GetOnOffChange(0), 0.0f);
    EXPECT_EQ(LightMgr_GetMaxMotionFrame(0, 0), 0.0f);
    LightMgr_RemoveEffectLight(v);
    LightMgr_AddEffect(1, 1, 1, 0, 0, 0, 1, 2);
    LightMgr_SetBGPointLightPos(0, 1, 2, 3);
    LightMgr_Init();
    // Without a parent task no manager is created, so this call leaves nothing to delete.
    EXPECT_EQ(LightMgr_Create(nullptr), nullptr);
}
