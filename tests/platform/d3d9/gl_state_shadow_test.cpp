/*
 * Checks that a state shadow passes a GL setting on when it differs from what it remembers, and
 * drops a repeat. The shadow is given a table of fake entry points that append their name and
 * arguments to one global log. A test drives the shadow, then empties the log and compares what
 * arrived. No GL context is involved, so the tests show what was asked of GL and not what GL did
 * with it.
 */
#include "platform/d3d9/gl_state_shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using d3d9::gl::Api;
using d3d9::gl::GlStateShadow;

// The GL calls the shadow made, as text.
std::vector<std::string> g_ShadowCalls;

// GL entry points are plain function pointers with no room for a context argument, which is why
// the log is a global and not a fixture member.
void APIENTRY RecordEnable(GLenum cap) { g_ShadowCalls.push_back("Enable " + std::to_string(cap)); }
void APIENTRY RecordDisable(GLenum cap) { g_ShadowCalls.push_back("Disable " + std::to_string(cap)); }
void APIENTRY RecordDepthMask(GLboolean on) { g_ShadowCalls.push_back("DepthMask " + std::to_string(on)); }
void APIENTRY RecordViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    g_ShadowCalls.push_back("Viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                      std::to_string(h));
}
// Red alone is logged: the clear colour steps compare the number of calls, and their colours
// differ in red.
void APIENTRY RecordClearColor(GLfloat r, GLfloat, GLfloat, GLfloat) { g_ShadowCalls.push_back("ClearColor " + std::to_string(r)); }
void APIENTRY RecordStencilFunc(GLenum face, GLenum function, GLint reference, GLuint mask) {
    g_ShadowCalls.push_back("StencilFunc " + std::to_string(face) + " " + std::to_string(function) + " " +
                            std::to_string(reference) + " " + std::to_string(mask));
}
void APIENTRY RecordStencilOp(GLenum face, GLenum fail, GLenum depthFail, GLenum pass) {
    g_ShadowCalls.push_back("StencilOp " + std::to_string(face) + " " + std::to_string(fail) + " " +
                            std::to_string(depthFail) + " " + std::to_string(pass));
}
void APIENTRY RecordBindFramebuffer(GLenum target, GLuint name) {
    g_ShadowCalls.push_back("BindFramebuffer " + std::to_string(target) + " " + std::to_string(name));
}

// A fresh table and shadow for each test, over the shared log. A step that reaches an entry point
// SetUp doesn't assign needs a fake for it first.
class GlStateShadowTest : public testing::Test {
protected:
    void SetUp() override {
        // The log outlives the fixture, so calls left by an earlier test would be counted in this
        // one.
        g_ShadowCalls.clear();
        m_Api.Enable = RecordEnable;
        m_Api.Disable = RecordDisable;
        m_Api.DepthMask = RecordDepthMask;
        m_Api.Viewport = RecordViewport;
        m_Api.ClearColor = RecordClearColor;
        m_Api.BindFramebuffer = RecordBindFramebuffer;
        m_Api.StencilFuncSeparate = RecordStencilFunc;
        m_Api.StencilOpSeparate = RecordStencilOp;
    }
    // The calls made since the last look.
    static std::vector<std::string> Made() {
        // Swapping with an empty vector hands over the log and clears it in one go, so consecutive
        // looks never count a call twice.
        std::vector<std::string> made;
        made.swap(g_ShadowCalls);
        return made;
    }

    Api m_Api;
    // Declared after the table because members are built in order and this one takes it. It is
    // built before SetUp fills the entries, so the tests rely on the shadow reaching entries set
    // later.
    GlStateShadow m_Shadow{m_Api};
};

// One shadow runs through the whole table, so a step's count depends on those before it: inserting
// or moving one can change later counts. A first disable of the depth test still costs a call,
// though GL starts with it off, because the shadow starts out knowing nothing. The repeated NaN
// must cost none, which a plain == would fail, as NaN never equals itself. Faces are remembered
// apart: after both are set to mask 0xFF, the front with 0xFF costs 0 and the back with 0x0F costs
// 1.
TEST_F(GlStateShadowTest, OnlyChangesReachGlUntilTheShadowForgets) {
    const struct {
        const char* what;
        void (*step)(GlStateShadow&);
        size_t calls;
    } steps[] = {
        {"first enable", [](GlStateShadow& s) { s.Enable(GL_BLEND, true); }, 1},
        {"same enable", [](GlStateShadow& s) { s.Enable(GL_BLEND, true); }, 0},
        {"disable", [](GlStateShadow& s) { s.Enable(GL_BLEND, false); }, 1},
        {"another capability", [](GlStateShadow& s) { s.Enable(GL_DEPTH_TEST, false); }, 1},
        {"a capability not remembered", [](GlStateShadow& s) { s.Enable(GL_DITHER, false); }, 1},
        {"it again", [](GlStateShadow& s) { s.Enable(GL_DITHER, false); }, 1},
        {"first viewport", [](GlStateShadow& s) { s.Viewport(0, 0, 64, 32); }, 1},
        {"same viewport", [](GlStateShadow& s) { s.Viewport(0, 0, 64, 32); }, 0},
        {"one size changed", [](GlStateShadow& s) { s.Viewport(0, 0, 64, 33); }, 1},
        {"depth mask", [](GlStateShadow& s) { s.DepthMask(GL_TRUE); }, 1},
        {"depth mask again", [](GlStateShadow& s) { s.DepthMask(GL_TRUE); }, 0},
        {"a NaN colour", [](GlStateShadow& s) { s.ClearColor(std::nanf(""), 0, 0, 1); }, 1},
        {"the same NaN again", [](GlStateShadow& s) { s.ClearColor(std::nanf(""), 0, 0, 1); }, 0},
        {"another colour", [](GlStateShadow& s) { s.ClearColor(0, 0, 0, 1); }, 1},
        {"front stencil", [](GlStateShadow& s) { s.StencilFunc(GL_FRONT, GL_EQUAL, 1, 0xFF); }, 1},
        {"back stencil, same values", [](GlStateShadow& s) { s.StencilFunc(GL_BACK, GL_EQUAL, 1, 0xFF); }, 1},
        {"front stencil again", [](GlStateShadow& s) { s.StencilFunc(GL_FRONT, GL_EQUAL, 1, 0xFF); }, 0},
        {"back stencil again", [](GlStateShadow& s) { s.StencilFunc(GL_BACK, GL_EQUAL, 1, 0xFF); }, 0},
        {"front reference changed", [](GlStateShadow& s) { s.StencilFunc(GL_FRONT, GL_EQUAL, 2, 0xFF); }, 1},
        {"back mask changed", [](GlStateShadow& s) { s.StencilFunc(GL_BACK, GL_EQUAL, 1, 0x0F); }, 1},
        {"both faces", [](GlStateShadow& s) { s.StencilFunc(GL_FRONT_AND_BACK, GL_EQUAL, 1, 0xFF); }, 1},
        {"both faces again", [](GlStateShadow& s) { s.StencilFunc(GL_FRONT_AND_BACK, GL_EQUAL, 1, 0xFF); }, 0},
        {"front as both set it", [](GlStateShadow& s) { s.StencilFunc(GL_FRONT, GL_EQUAL, 1, 0xFF); }, 0},
        {"back as before both", [](GlStateShadow& s) { s.StencilFunc(GL_BACK, GL_EQUAL, 1, 0x0F); }, 1},
        {"both, back differing", [](GlStateShadow& s) { s.StencilFunc(GL_FRONT_AND_BACK, GL_EQUAL, 1, 0xFF); }, 1},
        {"front operation", [](GlStateShadow& s) { s.StencilOp(GL_FRONT, GL_KEEP, GL_KEEP, GL_REPLACE); }, 1},
        {"front operation again", [](GlStateShadow& s) { s.StencilOp(GL_FRONT, GL_KEEP, GL_KEEP, GL_REPLACE); }, 0},
        {"back operation", [](GlStateShadow& s) { s.StencilOp(GL_BACK, GL_KEEP, GL_KEEP, GL_REPLACE); }, 1},
        {"front pass changed", [](GlStateShadow& s) { s.StencilOp(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR); }, 1},
        {"forgotten", [](GlStateShadow& s) { s.Forget(); }, 0},
        {"blend after forgetting", [](GlStateShadow& s) { s.Enable(GL_BLEND, false); }, 1},
        {"viewport after forgetting", [](GlStateShadow& s) { s.Viewport(0, 0, 64, 33); }, 1},
        {"stencil after forgetting", [](GlStateShadow& s) { s.StencilOp(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR); }, 1},
    };
    for (const auto& step : steps) {
        step.step(m_Shadow);
        // Made empties the log, so the count is this step's own. An EXPECT lets the remaining
        // steps run after a mismatch.
        EXPECT_EQ(Made().size(), step.calls) << step.what;
    }
}

TEST_F(GlStateShadowTest, ADeletedFramebufferIsBoundAgainWhenItsNameComesBack) {
    m_Shadow.BindDrawFramebuffer(5);
    m_Shadow.BindDrawFramebuffer(5);
    // Two binds of 5, one call: the second matched the remembered name.
    EXPECT_EQ(Made(), std::vector<std::string>{"BindFramebuffer " + std::to_string(GL_DRAW_FRAMEBUFFER) + " 5"});
    m_Shadow.FramebufferDeleted(6);  // not the bound one
    m_Shadow.BindDrawFramebuffer(5);
    EXPECT_TRUE(Made().empty());
    // GL may hand a deleted name out again for a new framebuffer. If the shadow still remembered
    // 5, the next bind would be dropped as a repeat.
    m_Shadow.FramebufferDeleted(5);
    m_Shadow.BindDrawFramebuffer(5);
    EXPECT_EQ(Made().size(), 1u) << "GL fell back to framebuffer 0 when 5 was deleted";
}

}  // namespace
