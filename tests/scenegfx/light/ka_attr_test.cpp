/*
 * Checks the attribute block and the light set as plain data, without drawing anything. The block
 * tests cover default values, the keep-then-set flag update and the bit fields packed into the
 * texture byte. The light tests run inside a layer session, because lights are containers: they
 * put lights into slots, watch SetLight rewrite the light's own record, and let Renumber hand out
 * shader slots according to what the set holds at that moment.
 */
#include "scenegfx/light/ka_attr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scenegfx/light/ka_env_light_set.h"
#include "scenegfx/light/ka_light.h"
#include "support/scenegfx/layer_fixture.h"

namespace {

TEST(KaAttrBlock, DefaultsAreTheDocumentedOnes) {
    const KaAttr a;
    EXPECT_EQ(a.drawFlagsLow, 0u);
    EXPECT_EQ(a.drawFlagsHigh, 0u);
    EXPECT_EQ(a.flags0, 0u);
    EXPECT_EQ(a.flags1, 0u);
    EXPECT_FLOAT_EQ(a.lineWidth, 0.5f);
    EXPECT_EQ(a.currentColour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(a.fogEnd, -65536.0f);
    EXPECT_FLOAT_EQ(a.fogStart, -1.0f);
    EXPECT_FLOAT_EQ(a.fogValues[0], 0.0f);
    EXPECT_FLOAT_EQ(a.fogValues[1], 0.0f);
    EXPECT_EQ(a.fogColour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(a.unusedFloats[0], 0.5f);
    EXPECT_FLOAT_EQ(a.unusedFloats[1], 1.0f);
    EXPECT_EQ(a.materialHook, nullptr);
    EXPECT_EQ(a.passHook, nullptr);
    EXPECT_FLOAT_EQ(a.lodBias, 0.0f);
    EXPECT_EQ(a.userByte, 0u);
    EXPECT_EQ(a.layer, 127);
    EXPECT_EQ(a.depthWriteOff[0], 0);
    EXPECT_EQ(a.depthWriteOff[1], 0);
    // Only the third entry starts with writes off. Apply reads that entry in the translucent pass,
    // so translucent drawing leaves the depth buffer alone by default.
    EXPECT_EQ(a.depthWriteOff[2], 1);
    for (uint8_t on : a.depthTestOn) EXPECT_EQ(on, 1);
    EXPECT_EQ(a.blendMode, 3);
    EXPECT_EQ(a.textureMode, 7);
    EXPECT_EQ(a.stageCount, 0);
    EXPECT_EQ(a.stencilFunction, 7);
    EXPECT_EQ(a.stencilWriteMode, 0);
    EXPECT_EQ(a.stencilReference, 0);
    EXPECT_EQ(a.stencilMask, 0xFFFFFFFFu);
    EXPECT_EQ(a.scissorTest, 0);
    EXPECT_EQ(a.projectors[0].texture, nullptr);
    // Looking at the second array element covers the size of a projector as well: it stays aligned
    // only if the size is a multiple of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.projectors[1].matrix) % 16, 0u);
}

TEST(KaAttrBlock, ModifyFlagsKeepsThenSetsEachWord) {
    struct Case {
        uint32_t flags0, flags1, keep0, keep1, set0, set1, want0, want1;
    };
    // Each word becomes (old & keep) | set. In the last row 0x101 & 0xFFFFFEFF leaves 0x1, and
    // setting 0x40 gives 0x41.
    const Case cases[] = {
        {0x0000FFFF, 0x3, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0x0000FFFF, 0x3},
        {0x0000FFFF, 0x3, 0x000000F0, 0x1, 0, 0, 0x000000F0, 0x1},
        {0x0000FFFF, 0x3, 0, 0, 0x800, 0x2, 0x800, 0x2},
        {0x00000101, 0x0, 0xFFFFFEFF, 0xFFFFFFFF, 0x40, 0x1, 0x00000041, 0x1},
    };
    for (const Case& c : cases) {
        KaAttr a;
        a.flags0 = c.flags0;
        a.flags1 = c.flags1;
        a.ModifyFlags(c.keep0, c.keep1, c.set0, c.set1);
        EXPECT_EQ(a.flags0, c.want0) << std::hex << c.keep0 << " " << c.set0;
        EXPECT_EQ(a.flags1, c.want1) << std::hex << c.keep1 << " " << c.set1;
    }
}

TEST(KaAttrBlock, ByteAccessorsTouchOnlyTheirBits) {
    KaAttr a;
    // Bits 0-2 hold the filter and bits 3-5 the addressing. Writing addressing 3 adds 3 << 3 =
    // 0x18, so 0xC7 becomes 0xDF, and the two top bits must survive each setter.
    a.textureMode = 0xC7;  // filter 7, bits 6-7 set as well
    a.SetTexAddress(3);
    EXPECT_EQ(a.textureMode, 0xDF);
    EXPECT_EQ(a.GetTexAddress(), 3);
    EXPECT_EQ(a.GetTexFilter(), 7);
    a.SetTexFilter(1);
    EXPECT_EQ(a.textureMode, 0xD9);
    EXPECT_EQ(a.GetTexAddress(), 3);
    a.SetTexAddress(0xFF);  // only three bits fit
    EXPECT_EQ(a.GetTexAddress(), 7);
    EXPECT_EQ(a.textureMode, 0xF9);
    // Too large a filter is cut to three bits and must not spill into the addressing: 0x0C & 7 =
    // 4.
    a.SetTexFilter(0x0C);
    EXPECT_EQ(a.GetTexFilter(), 4);
    EXPECT_EQ(a.GetTexAddress(), 7);
    a.SetBlendMode(5);
    EXPECT_EQ(a.GetBlendMode(), 5);
    a.SetStageCount(2);
    EXPECT_EQ(a.stageCount, 2);
}

TEST(KaLightSetBlock, StartsEmptyWithEveryLightEnabled) {
    const KaEnvLightSet s;
    // 1023 is the low ten bits set, which covers all eight slots that SetLight accepts.
    EXPECT_EQ(s.lightMask, 1023u);
    EXPECT_EQ(s.ambient, nullptr);
    for (const KaLight* l : s.lights) EXPECT_EQ(l, nullptr);
}

// Containers are never deleted by their users: the layer's object manager sweeps released ones.
class KaLightSetLights : public testsupport::LayerTest {
protected:
    KaLight* NewLight(int32_t kind) {
        KaLight* light = new KaLight();
        light->SetKind(kind);
        return light;
    }
};

TEST_F(KaLightSetLights, NewLightIsAWhiteParallelLightAlongMinusZ) {
    KaLight* light = new KaLight();
    EXPECT_EQ(light->GetTag(), KA_TAG_LIGHT);
    EXPECT_TRUE(light->IsReady());
    EXPECT_EQ(light->GetKind(), KA_LIGHT_PARALLEL);
    const KaLightRecord* r = light->GetRecord();
    EXPECT_EQ(r->typeCode, 1);
    const float position[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    const float attenuation[4] = {100.0f, 400.0f, 10.0f, 20.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(r->position[i], position[i]);
        EXPECT_FLOAT_EQ(r->colour[i], 1.0f);
        EXPECT_FLOAT_EQ(r->secondColour[i], 1.0f);
        EXPECT_FLOAT_EQ(r->attenuation[i], attenuation[i]);
    }
    EXPECT_FLOAT_EQ(r->intensity, 1.0f);
    light->Release();
}

TEST_F(KaLightSetLights, SetLightRetypesTheRecordByKind) {
    struct Case {
        int32_t kind;
        uint8_t wantCode;
        bool specularKept;
    };
    // The type code depends on the kind alone, and plain kinds lose their second colour while the
    // specular and spot kinds keep it. An ambient light and the unknown kind 9 are stored in the
    // slot with their record left as it was.
    const Case cases[] = {
        {KA_LIGHT_PARALLEL, 1, false},  {KA_LIGHT_PARALLEL_SPECULAR, 1, true}, {KA_LIGHT_POINT, 2, false},
        {KA_LIGHT_POINT_SPECULAR, 2, true}, {KA_LIGHT_POINT2, 18, false},     {KA_LIGHT_SPOT, 7, true},
        {KA_LIGHT_AMBIENT, 0x55, true},     {9, 0x55, true},
    };
    for (const Case& c : cases) {
        KaLight* light = NewLight(c.kind);
        // A marker that no kind maps to, so an untouched record can be recognised. The second
        // colour needs none, since a new light starts with it at 1.
        light->GetRecord()->typeCode = 0x55;
        KaEnvLightSet set;
        set.SetLight(3, light);
        EXPECT_EQ(set.lights[3], light);
        EXPECT_EQ(light->GetRecord()->typeCode, c.wantCode) << "kind " << c.kind;
        EXPECT_FLOAT_EQ(light->GetRecord()->secondColour[0], c.specularKept ? 1.0f : 0.0f) << "kind " << c.kind;
        light->Release();
    }
}

TEST_F(KaLightSetLights, SetLightIgnoresSlotsOutsideTheEight) {
    KaLight* light = NewLight(KA_LIGHT_POINT);
    KaEnvLightSet set;
    // 8 and -1 are the nearest indices outside the slots, and both calls must leave the set
    // unchanged. Within range, null is a valid argument and empties the slot.
    set.SetLight(8, light);
    set.SetLight(-1, light);
    for (const KaLight* l : set.lights) EXPECT_EQ(l, nullptr);
    set.SetLight(7, light);
    EXPECT_EQ(set.lights[7], light);
    set.SetLight(7, nullptr);
    EXPECT_EQ(set.lights[7], nullptr);
    set.SetAmbientLight(light);
    EXPECT_EQ(set.ambient, light);
    light->Release();
}

TEST_F(KaLightSetLights, RenumberSkipsEmptySlotsAndAmbientKinds) {
    KaLight* a = NewLight(KA_LIGHT_PARALLEL);
    KaLight* b = NewLight(KA_LIGHT_SPOT);
    KaLight* ambient = NewLight(KA_LIGHT_AMBIENT);
    KaEnvLightSet set;
    // A number Renumber does not give out, so slots it passes over stay visible.
    for (int32_t& slot : set.shaderSlots) slot = -7;
    set.SetLight(1, a);
    set.SetLight(2, ambient);
    set.SetLight(4, b);
    set.Renumber();
    // Numbers start at 3 and rise by one for each light that counts, in slot order and without
    // gaps: slot 1 gets 3, slot 2 is ambient and skipped, slot 4 gets 4.
    EXPECT_EQ(set.shaderSlots[1], 3);
    EXPECT_EQ(set.shaderSlots[4], 4);
    EXPECT_EQ(set.shaderSlots[0], -7);  // slots without a light keep their number
    EXPECT_EQ(set.shaderSlots[2], -7);
    set.SetLight(0, ambient);
    // The set holds pointers and Renumber reads the kind afresh, so this one change makes the
    // light count in both slots it occupies, 0 and 2. Slots 0, 1, 2 and 4 then get 3 to 6.
    ambient->SetKind(KA_LIGHT_POINT);
    set.Renumber();
    EXPECT_EQ(set.shaderSlots[0], 3);
    EXPECT_EQ(set.shaderSlots[1], 4);
    EXPECT_EQ(set.shaderSlots[2], 5);
    EXPECT_EQ(set.shaderSlots[4], 6);
    // Each light is released once, however many slots it sits in.
    for (KaLight* l : {a, b, ambient}) l->Release();
}

}  // namespace
