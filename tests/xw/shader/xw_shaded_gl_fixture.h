// The GL library fixture with the standard shaders of the data folder loaded (on-demand
// compilation on): what draws through the standard shader on the GL device need. Derived
// set-ups return early when this one skipped or failed (Ready() false).
#pragma once

#include <memory>

#include "../prim/xw_gl_library_fixture.h"
#include "xw_shader_test_support.h"

namespace xwtest {

class ShadedGlLibraryTest : public GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device || HasFatalFailure()) return;
        m_Shaders = std::make_unique<StdShaderSession>();
        ASSERT_TRUE(m_Shaders->Loaded());
    }
    void TearDown() override {
        m_Shaders.reset();
        GlLibraryTest::TearDown();
    }
    bool Ready() const { return !IsSkipped() && m_Device && m_Shaders && !HasFatalFailure(); }

    std::unique_ptr<StdShaderSession> m_Shaders;
};

}  // namespace xwtest
