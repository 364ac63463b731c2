// The holding layer over a table of fake entry points: state, upload and draw calls wait, in their
// order and with their data as it was, until a call that needs GL's answer, a flush or a finish,
// a flush of the layer or a held size past its limit.
#include "platform/d3d9/gl_held_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d9/gl_call_counter.h"
#include "support/platform/d3d9/fake_gl_calls.h"

namespace {

using d3d9test::FakeGlCalls;

// The fakes' table routed through the holding layer.
d3d9::gl::Api HeldFakeApi() {
    d3d9::gl::Api api = d3d9test::FakeGlApi();
    d3d9::gl::HoldCalls(&api);
    d3d9::gl::HoldCalls(&api);  // a second routing leaves the table as it is
    return api;
}

TEST(GlHeldCalls, HeldCallsAreMadeInOrderWithTheirDataBeforeACallThatNeedsAnAnswer) {
    d3d9::gl::Api api = HeldFakeApi();
    FakeGlCalls().clear();
    uint8_t vertices[3] = {1, 2, 3};
    GLfloat constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    api.Enable(GL_BLEND);
    api.NamedBufferSubData(4, 16, sizeof vertices, vertices);
    api.NamedBufferData(5, 64, nullptr, GL_STREAM_DRAW);
    api.ProgramUniform4fv(9, 2, 2, constants);
    api.DrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(48), 7);
    // The caller's buffers change once the calls return: the held calls keep what they were given.
    vertices[0] = 99;
    constants[7] = 99;
    EXPECT_TRUE(FakeGlCalls().empty()) << "nothing is made before it is needed";

    GLint madeBefore = -1;
    api.GetIntegerv(GL_VIEWPORT, &madeBefore);
    EXPECT_EQ(madeBefore, 5) << "the query comes after every call held before it";
    EXPECT_EQ(FakeGlCalls(),
              (std::vector<std::string>{"Enable 3042", "BufferSubData 4 16: 1 2 3",
                                        "BufferData 5 64 null 35040", "Uniform4fv 9 2: 1 2 3 4 5 6 7 8",
                                        "DrawElements 4 6 48 7", "GetIntegerv 2978"}));
}

TEST(GlHeldCalls, FlushFinishAndTheLayersOwnFlushMakeWhatIsHeld) {
    d3d9::gl::Api api = HeldFakeApi();
    struct Case {
        const char* what;
        void (*end)(const d3d9::gl::Api&);
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {"GL's flush", [](const d3d9::gl::Api& gl) { gl.Flush(); }, {"DrawArrays 4 0 3", "Flush"}},
        {"GL's finish", [](const d3d9::gl::Api& gl) { gl.Finish(); }, {"DrawArrays 4 0 3", "Finish"}},
        {"the layer's flush", [](const d3d9::gl::Api&) { d3d9::gl::FlushHeldCalls(); }, {"DrawArrays 4 0 3"}},
    };
    for (const Case& c : cases) {
        FakeGlCalls().clear();
        const d3d9::gl::HeldCallCounts before = d3d9::gl::CountHeldCalls();
        api.DrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_TRUE(FakeGlCalls().empty()) << c.what;
        c.end(api);
        EXPECT_EQ(FakeGlCalls(), c.made) << c.what;
        EXPECT_EQ(d3d9::gl::CountHeldCalls().held - before.held, 1u) << c.what;
        EXPECT_EQ(d3d9::gl::CountHeldCalls().flushes - before.flushes, 1u) << c.what;
    }
    // With nothing held a flush makes nothing and is not counted.
    const uint64_t flushes = d3d9::gl::CountHeldCalls().flushes;
    FakeGlCalls().clear();
    d3d9::gl::FlushHeldCalls();
    EXPECT_TRUE(FakeGlCalls().empty());
    EXPECT_EQ(d3d9::gl::CountHeldCalls().flushes, flushes);
}

TEST(GlHeldCalls, AnUploadPastTheHeldLimitIsMadeAtOnceWithItsData) {
    d3d9::gl::Api api = HeldFakeApi();
    FakeGlCalls().clear();
    std::vector<uint8_t> upload(9u << 20, 5);
    upload.back() = 6;
    api.Enable(GL_BLEND);
    api.NamedBufferSubData(3, 0, static_cast<GLsizeiptr>(upload.size()), upload.data());
    EXPECT_EQ(FakeGlCalls(), (std::vector<std::string>{"Enable 3042", "BufferSubData 3 0: 5 5 5 5 6"}));
}

TEST(GlHeldCalls, ALayerOverTheTargetSeesTheCallsWhenGlIsGivenThem) {
    d3d9::gl::Api api = HeldFakeApi();
    d3d9::gl::CountCalls(d3d9::gl::HeldCallTarget());
    FakeGlCalls().clear();
    d3d9::gl::ResetCountedCalls();
    api.Enable(GL_BLEND);
    api.DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(d3d9::gl::CountedCalls(), 0u);
    d3d9::gl::FlushHeldCalls();
    EXPECT_EQ(d3d9::gl::CountedCalls(), 2u);
    EXPECT_EQ(FakeGlCalls().size(), 2u);
}

}  // namespace
