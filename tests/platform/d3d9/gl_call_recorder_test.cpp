// The GL call recorder over a table of fake entry points: it passes every call on, keeps the
// replayable ones with copies of their data, and replays them in order with the data as it was,
// leaving out the state calls that repeat the value the state already had.
#include "platform/d3d9/gl_call_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/platform/d3d9/fake_gl_calls.h"

namespace {

using d3d9test::FakeGlCalls;

TEST(GlCallRecorder, KeepsTheReplayableCallsWithTheirDataAndReplaysThemInOrder) {
    d3d9::gl::Api api = d3d9test::FakeGlApi();
    d3d9::gl::RecordCalls(&api);
    d3d9::gl::RecordCalls(&api);  // a second wrap leaves the table as it is
    FakeGlCalls().clear();

    d3d9::gl::SetCallRecording(true);
    uint8_t vertices[3] = {1, 2, 3};
    GLfloat constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    GLint queried = 0;
    api.Enable(GL_BLEND);
    api.NamedBufferSubData(4, 16, sizeof vertices, vertices);
    api.ProgramUniform4fv(9, 2, 2, constants);
    api.GetIntegerv(GL_VIEWPORT, &queried);
    api.DrawArrays(GL_TRIANGLES, 0, 3);
    api.Enable(GL_BLEND);                       // a repeat
    api.ProgramUniform4fv(9, 2, 2, constants);  // a repeat
    api.ProgramUniform4fv(9, 3, 2, constants);  // another location
    api.Disable(GL_BLEND);
    api.Enable(GL_BLEND);                       // a change back
    d3d9::gl::SetCallRecording(false);
    api.Enable(GL_DEPTH_TEST);  // not kept: recording is off

    EXPECT_EQ(queried, 3) << "the call reached the entry point, after the three before it";
    const std::vector<std::string> made = {"Enable 3042",
                                           "BufferSubData 4 16: 1 2 3",
                                           "Uniform4fv 9 2: 1 2 3 4 5 6 7 8",
                                           "GetIntegerv 2978",
                                           "DrawArrays 4 0 3",
                                           "Enable 3042",
                                           "Uniform4fv 9 2: 1 2 3 4 5 6 7 8",
                                           "Uniform4fv 9 3: 1 2 3 4 5 6 7 8",
                                           "Disable 3042",
                                           "Enable 3042",
                                           "Enable 2929"};
    EXPECT_EQ(FakeGlCalls(), made) << "every call reaches its entry point";
    const d3d9::gl::RecordedCalls counts = d3d9::gl::RecordedCallCounts();
    EXPECT_EQ(counts.calls, 10u);
    EXPECT_EQ(counts.repeats, 2u);
    EXPECT_EQ(counts.replayable, 7u) << "the query and the repeats are left out";
    EXPECT_EQ(counts.draws, 1u);

    // The replay gives the data the calls had, not what their buffers hold now.
    vertices[0] = 99;
    constants[7] = 99;
    FakeGlCalls().clear();
    EXPECT_EQ(d3d9::gl::ReplayRecordedCalls(), 7u);
    EXPECT_EQ(FakeGlCalls(), (std::vector<std::string>{"Enable 3042", "BufferSubData 4 16: 1 2 3",
                                                 "Uniform4fv 9 2: 1 2 3 4 5 6 7 8", "DrawArrays 4 0 3",
                                                 "Uniform4fv 9 3: 1 2 3 4 5 6 7 8", "Disable 3042",
                                                 "Enable 3042"}));

    // A new recording starts empty and knows no state: its first call is no repeat.
    d3d9::gl::SetCallRecording(true);
    d3d9::gl::SetCallRecording(false);
    EXPECT_EQ(d3d9::gl::RecordedCallCounts().calls, 0u);
    d3d9::gl::SetCallRecording(true);
    api.Enable(GL_BLEND);
    d3d9::gl::SetCallRecording(false);
    EXPECT_EQ(d3d9::gl::RecordedCallCounts().replayable, 1u);
    d3d9::gl::SetCallRecording(true);
    d3d9::gl::SetCallRecording(false);
    FakeGlCalls().clear();
    EXPECT_EQ(d3d9::gl::ReplayRecordedCalls(), 0u);
    EXPECT_TRUE(FakeGlCalls().empty());
}

}  // namespace
