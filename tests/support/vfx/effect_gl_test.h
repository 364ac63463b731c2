// A GL library fixture with the effect GL rig over its device and bank 2 loaded with the data
// sets a derived fixture names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "../../xw/prim/xw_gl_library_fixture.h"
#include "support/vfx/effect_gl_rig.h"

namespace testsupport {

class EffectGlTest : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        m_Rig = std::make_unique<EffectGlRig>(m_Device, int32_t(kSize), ShaderCapacity());
        ASSERT_TRUE(m_Rig->Ready());
        ASSERT_TRUE(m_Rig->Effects().LoadCommonBank(CommonSets()));
    }
    void TearDown() override {
        m_Rig.reset();
        GlLibraryTest::TearDown();
    }
    // The rig's shader table: fixtures that draw models need room for their variants.
    virtual int32_t ShaderCapacity() const { return 16; }
    // Bank 2's data sets by entry.
    virtual std::map<int32_t, std::vector<uint8_t>> CommonSets() const = 0;

    std::unique_ptr<EffectGlRig> m_Rig;
};

}  // namespace testsupport
