// Fake GL entry points for the layers over an Api table: each call is written down as text, with
// the data its pointer gives, in FakeGlCalls().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/gl_api.h"

namespace d3d9test {

inline std::vector<std::string>& FakeGlCalls() {
    static std::vector<std::string> calls;
    return calls;
}

inline void APIENTRY FakeEnable(GLenum cap) {
    FakeGlCalls().push_back("Enable " + std::to_string(cap));
}
inline void APIENTRY FakeDisable(GLenum cap) {
    FakeGlCalls().push_back("Disable " + std::to_string(cap));
}
inline void APIENTRY FakeBufferSubData(GLuint buffer, GLintptr offset, GLsizeiptr size, const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text = "BufferSubData " + std::to_string(buffer) + " " + std::to_string(offset) + ":";
    // Only the first four bytes and the last of a large upload, so the text stays short.
    for (GLsizeiptr i = 0; i < size; ++i)
        if (i < 4 || i == size - 1) text += " " + std::to_string(bytes[i]);
    FakeGlCalls().push_back(text);
}
inline void APIENTRY FakeBufferData(GLuint buffer, GLsizeiptr size, const void* data, GLenum usage) {
    FakeGlCalls().push_back("BufferData " + std::to_string(buffer) + " " + std::to_string(size) + " " +
                            (data == nullptr ? "null" : "data") + " " + std::to_string(usage));
}
inline void APIENTRY FakeUniform4fv(GLuint program, GLint location, GLsizei count, const GLfloat* values) {
    std::string text = "Uniform4fv " + std::to_string(program) + " " + std::to_string(location) + ":";
    for (GLsizei i = 0; i < count * 4; ++i) text += " " + std::to_string(static_cast<int>(values[i]));
    // A float array read from a copy must be as aligned as the caller's was.
    if (reinterpret_cast<uintptr_t>(values) % alignof(GLfloat) != 0) text += " unaligned";
    FakeGlCalls().push_back(text);
}
// Answers with the number of calls made before it.
inline void APIENTRY FakeGetIntegerv(GLenum name, GLint* value) {
    *value = static_cast<GLint>(FakeGlCalls().size());
    FakeGlCalls().push_back("GetIntegerv " + std::to_string(name));
}
inline void APIENTRY FakeDrawArrays(GLenum mode, GLint first, GLsizei count) {
    FakeGlCalls().push_back("DrawArrays " + std::to_string(mode) + " " + std::to_string(first) + " " +
                            std::to_string(count));
}
inline void APIENTRY FakeDrawElements(GLenum mode, GLsizei count, GLenum, const void* indices, GLint base) {
    FakeGlCalls().push_back("DrawElements " + std::to_string(mode) + " " + std::to_string(count) + " " +
                            std::to_string(reinterpret_cast<uintptr_t>(indices)) + " " + std::to_string(base));
}
inline void APIENTRY FakeFinish() {
    FakeGlCalls().push_back("Finish");
}
inline void APIENTRY FakeFlush() {
    FakeGlCalls().push_back("Flush");
}

// A table of the fakes above; every other entry is null.
inline d3d9::gl::Api FakeGlApi() {
    d3d9::gl::Api api;
    api.Enable = FakeEnable;
    api.Disable = FakeDisable;
    api.NamedBufferSubData = FakeBufferSubData;
    api.NamedBufferData = FakeBufferData;
    api.ProgramUniform4fv = FakeUniform4fv;
    api.GetIntegerv = FakeGetIntegerv;
    api.DrawArrays = FakeDrawArrays;
    api.DrawElementsBaseVertex = FakeDrawElements;
    api.Finish = FakeFinish;
    api.Flush = FakeFlush;
    return api;
}

}  // namespace d3d9test
