// The texture-variant registry on the GL device: an entity whose cube samples texture slot 2 is
// registered, then each scene change puts that scene's variant from bank 122 into the slot, and
// the entity draws in channel 11 with the variant's colour (opaque grey textures).
#include <string>
#include <vector>

#include "background_bank_gl_fixture.h"
#include "render/background/dp_tex.h"
#include "render/background/dp_tex_registry.h"
#include "render/background/dp_tex_tables.h"

namespace {

constexpr int32_t kGlVariantGroup = 19;  // slot 2: the scene's "_DP04" variant in scenes 0 and 1
constexpr uint8_t kGlOtherFill = 0x40;

struct GlVariant {
    int32_t scene;
    const char* name;
    uint8_t fill;
};
const GlVariant kGlVariants[] = {{0, "ZEZ2_T_St1_YM_town_DP04", 0xFF}, {1, "ZEZ2_T_St1_YM_hill_DP04", 0x80}};

class DPTexGl : public bgtest::BankEntityGlTest {
protected:
    void SetUp() override {
        BankEntityGlTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        std::vector<uint8_t> fills;
        for (const std::string& name : dptex::BuildNameList()) {
            fills.push_back(kGlOtherFill);
            for (const GlVariant& v : kGlVariants)
                if (name == v.name) fills.back() = v.fill;
        }
        LoadGreyBank(DPTEX_TEXTURE_BANK, fills);
    }
    void BeforeFolderGoes() override { DPTex_Destroy(); }
};

TEST_F(DPTexGl, AfterASceneChangeARegisteredEntityDrawsWithItsVariantsTexture) {
    if (IsSkipped()) return;
    auto* entity = new EntityObj(CubeSampling(2), 1, "dp_gl");
    Place(entity);
    DPTex_Create();
    ASSERT_EQ(DPTex_Apply(entity, kGlVariantGroup), 1);
    EXPECT_TRUE(IsGrey(DrawnCentre(entity), kOwnFill)) << "no scene set: the entity's own texture";
    for (const GlVariant& v : kGlVariants) {
        SCOPED_TRACE(v.name);
        DPTex_SetScene(v.scene);
        EXPECT_TRUE(IsGrey(DrawnCentre(entity), v.fill));
    }
    DPTex_SetScene(9);  // no entries: the last scene's variant stays
    EXPECT_TRUE(IsGrey(DrawnCentre(entity), kGlVariants[1].fill));
}

}  // namespace
