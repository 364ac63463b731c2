// The holding layer over a table of fake entry points: state, upload and draw calls wait, in their
// order and with their data as it was, until a call that needs GL's answer, a flush or a finish,
// a flush of the layer or a held size past its limit.
#include "platform/d3d9/gl_held_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d9/gl_call_counter.h"

namespace {

std::vector<std::string> g_made;

void APIENTRY FakeEnable(GLenum cap) {
    g_made.push_back("Enable " + std::to_string(cap));
}
void APIENTRY FakeBufferSubData(GLuint buffer, GLintptr offset, GLsizeiptr size, const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text = "BufferSubData " + std::to_string(buffer) + " " + std::to_string(offset) + ":";
    // Only the ends of a large upload, so the text stays short.
    for (GLsizeiptr i = 0; i < size; ++i)
        if (i < 4 || i >= size - 1) text += " " + std::to_string(bytes[i]);
    g_made.push_back(text);
}
void APIENTRY FakeBufferData(GLuint buffer, GLsizeiptr size, const void* data, GLenum usage) {
    g_made.push_back("BufferData " + std::to_string(buffer) + " " + std::to_string(size) + " " +
                     (data == nullptr ? "null" : "data") + " " + std::to_string(usage));
}
void APIENTRY FakeUniform4fv(GLuint program, GLint location, GLsizei count, const GLfloat* values) {
    std::string text = "Uniform4fv " + std::to_string(program) + " " + std::to_string(location) + ":";
    for (GLsizei i = 0; i < count * 4; ++i) text += " " + std::to_string(static_cast<int>(values[i]));
    // Held data keeps the caller's alignment: a float array read back unaligned would be a fault.
    if (reinterpret_cast<uintptr_t>(values) % alignof(GLfloat) != 0) text += " unaligned";
    g_made.push_back(text);
}
void APIENTRY FakeGetIntegerv(GLenum name, GLint* value) {
    *value = static_cast<GLint>(g_made.size());  // what was made before the query
    g_made.push_back("GetIntegerv " + std::to_string(name));
}
void APIENTRY FakeDrawArrays(GLenum mode, GLint first, GLsizei count) {
    g_made.push_back("DrawArrays " + std::to_string(mode) + " " + std::to_string(first) + " " +
                     std::to_string(count));
}
void APIENTRY FakeDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint base) {
    g_made.push_back("DrawElements " + std::to_string(mode) + " " + std::to_string(count) + " " +
                     std::to_string(reinterpret_cast<uintptr_t>(indices)) + " " + std::to_string(base));
}
void APIENTRY FakeFinish() {
    g_made.push_back("Finish");
}
void APIENTRY FakeFlush() {
    g_made.push_back("Flush");
}

d3d9::gl::Api FakeApi() {
    d3d9::gl::Api api;
    api.Enable = FakeEnable;
    api.NamedBufferSubData = FakeBufferSubData;
    api.NamedBufferData = FakeBufferData;
    api.ProgramUniform4fv = FakeUniform4fv;
    api.GetIntegerv = FakeGetIntegerv;
    api.DrawArrays = FakeDrawArrays;
    api.DrawElementsBaseVertex = FakeDrawElements;
    api.Finish = FakeFinish;
    api.Flush = FakeFlush;
    d3d9::gl::HoldCalls(&api);
    d3d9::gl::HoldCalls(&api);  // a second routing leaves the table as it is
    return api;
}

TEST(GlHeldCalls, HeldCallsAreMadeInOrderWithTheirDataBeforeACallThatNeedsAnAnswer) {
    d3d9::gl::Api api = FakeApi();
    g_made.clear();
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
    EXPECT_TRUE(g_made.empty()) << "nothing is made before it is needed";

    GLint madeBefore = -1;
    api.GetIntegerv(GL_VIEWPORT, &madeBefore);
    EXPECT_EQ(madeBefore, 5) << "the query comes after every call held before it";
    EXPECT_EQ(g_made, (std::vector<std::string>{
                          "Enable 3042", "BufferSubData 4 16: 1 2 3", "BufferData 5 64 null 35040",
                          "Uniform4fv 9 2: 1 2 3 4 5 6 7 8", "DrawElements 4 6 48 7", "GetIntegerv 2978"}));
}

TEST(GlHeldCalls, FlushFinishAndTheLayersOwnFlushMakeWhatIsHeld) {
    d3d9::gl::Api api = FakeApi();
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
        g_made.clear();
        const d3d9::gl::HeldCallCounts before = d3d9::gl::CountHeldCalls();
        api.DrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_TRUE(g_made.empty()) << c.what;
        c.end(api);
        EXPECT_EQ(g_made, c.made) << c.what;
        EXPECT_EQ(d3d9::gl::CountHeldCalls().held - before.held, 1u) << c.what;
        EXPECT_EQ(d3d9::gl::CountHeldCalls().flushes - before.flushes, 1u) << c.what;
    }
    // With nothing held a flush makes nothing and is not counted.
    const uint64_t flushes = d3d9::gl::CountHeldCalls().flushes;
    g_made.clear();
    d3d9::gl::FlushHeldCalls();
    EXPECT_TRUE(g_made.empty());
    EXPECT_EQ(d3d9::gl::CountHeldCalls().flushes, flushes);
}

TEST(GlHeldCalls, AnUploadPastTheHeldLimitIsMadeAtOnceWithItsData) {
    d3d9::gl::Api api = FakeApi();
    g_made.clear();
    std::vector<uint8_t> upload(9u << 20, 5);
    upload.back() = 6;
    api.Enable(GL_BLEND);
    api.NamedBufferSubData(3, 0, static_cast<GLsizeiptr>(upload.size()), upload.data());
    EXPECT_EQ(g_made, (std::vector<std::string>{"Enable 3042", "BufferSubData 3 0: 5 5 5 5 6"}));
}

TEST(GlHeldCalls, ALayerOverTheTargetSeesTheCallsWhenGlIsGivenThem) {
    d3d9::gl::Api api = FakeApi();
    d3d9::gl::CountCalls(d3d9::gl::HeldCallTarget());
    g_made.clear();
    d3d9::gl::ResetCountedCalls();
    api.Enable(GL_BLEND);
    api.DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(d3d9::gl::CountedCalls(), 0u);
    d3d9::gl::FlushHeldCalls();
    EXPECT_EQ(d3d9::gl::CountedCalls(), 2u);
    EXPECT_EQ(g_made.size(), 2u);
}

}  // namespace
