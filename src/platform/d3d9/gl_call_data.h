// What the layers over an Api table need to know of each entry point: whether its result belongs
// to the moment it is made (it makes, deletes, queries or reads back), and which of its arguments
// points at data the caller may change once the call returns, with how many bytes.
#pragma once

#include <cstddef>
#include <tuple>

#include "platform/d3d9/gl_api.h"

namespace d3d9::gl {

enum class GlCall {
#define VO_GL_CALL(type, name) name,
    VO_GL_FUNCTIONS(VO_GL_CALL)
#undef VO_GL_CALL
};

// Entries whose results belong to the call that made them, and pixel uploads whose source size
// follows the unpack state: they cannot be made later, or again, from a copy.
constexpr bool MakesQueriesOrReads(GlCall e) {
    switch (e) {
        case GlCall::GetString:
        case GlCall::GetIntegerv:
        case GlCall::GetError:
        case GlCall::CreateTextures:
        case GlCall::TextureStorage2D:
        case GlCall::ClearTexImage:
        case GlCall::GetTextureImage:
        case GlCall::DeleteTextures:
        case GlCall::CreateSamplers:
        case GlCall::DeleteSamplers:
        case GlCall::CreateBuffers:
        case GlCall::DeleteBuffers:
        case GlCall::CreateFramebuffers:
        case GlCall::CheckNamedFramebufferStatus:
        case GlCall::DeleteFramebuffers:
        case GlCall::ReadPixels:
        case GlCall::CreateVertexArrays:
        case GlCall::DeleteVertexArrays:
        case GlCall::CreateShaderProgramv:
        case GlCall::GetProgramiv:
        case GlCall::GetProgramInfoLog:
        case GlCall::DeleteProgram:
        case GlCall::CreateProgramPipelines:
        case GlCall::DeleteProgramPipelines:
        case GlCall::GetUniformLocation:
        case GlCall::GetActiveUniform:
        case GlCall::TextureSubImage2D:
        case GlCall::TextureSubImage3D:
        case GlCall::GetStringi:
        case GlCall::GenQueries:
        case GlCall::DeleteQueries:
        case GlCall::GetQueryObjectui64v:
            return true;
        default:
            return false;
    }
}

inline size_t NonNegative(GLsizeiptr n) {
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// Components per element of the uniform array entries.
constexpr size_t UniformComponents(GlCall e) {
    switch (e) {
        case GlCall::ProgramUniform2iv:
        case GlCall::ProgramUniform2fv:
            return 2;
        case GlCall::ProgramUniform3iv:
        case GlCall::ProgramUniform3fv:
            return 3;
        case GlCall::ProgramUniform4iv:
        case GlCall::ProgramUniform4fv:
            return 4;
        case GlCall::ProgramUniformMatrix3fv:
            return 9;
        case GlCall::ProgramUniformMatrix4fv:
            return 16;
        default:
            return 1;
    }
}

// The argument of an entry that is not a query whose pointer gives data to copy; -1 for none (the
// index pointer of an indexed draw is an offset into the bound element buffer, no pointer to copy).
constexpr int PointedArgument(GlCall e) {
    switch (e) {
        case GlCall::NamedBufferSubData:
        case GlCall::ProgramUniform1iv:
        case GlCall::ProgramUniform2iv:
        case GlCall::ProgramUniform3iv:
        case GlCall::ProgramUniform4iv:
        case GlCall::ProgramUniform1fv:
        case GlCall::ProgramUniform2fv:
        case GlCall::ProgramUniform3fv:
        case GlCall::ProgramUniform4fv:
            return 3;
        case GlCall::NamedBufferData:
        case GlCall::NamedFramebufferDrawBuffers:
        case GlCall::TextureParameteriv:
        case GlCall::SamplerParameterfv:
            return 2;
        case GlCall::ProgramUniformMatrix3fv:
        case GlCall::ProgramUniformMatrix4fv:
            return 4;
        case GlCall::CompressedTextureSubImage2D:
            return 8;
        case GlCall::CompressedTextureSubImage3D:
            return 10;
        default:
            return -1;
    }
}

// The bytes the pointed argument gives (PointedArgument(E) >= 0).
template <GlCall E, class... Args>
size_t PointedBytes(const std::tuple<Args...>& args) {
    if constexpr (E == GlCall::NamedBufferSubData) {
        return NonNegative(std::get<2>(args));
    } else if constexpr (E == GlCall::NamedBufferData) {
        return NonNegative(std::get<1>(args));
    } else if constexpr (E == GlCall::CompressedTextureSubImage2D) {
        return NonNegative(std::get<7>(args));
    } else if constexpr (E == GlCall::CompressedTextureSubImage3D) {
        return NonNegative(std::get<9>(args));
    } else if constexpr (E == GlCall::ProgramUniform1iv || E == GlCall::ProgramUniform2iv ||
                         E == GlCall::ProgramUniform3iv || E == GlCall::ProgramUniform4iv) {
        return NonNegative(std::get<2>(args)) * UniformComponents(E) * sizeof(GLint);
    } else if constexpr (E == GlCall::ProgramUniform1fv || E == GlCall::ProgramUniform2fv ||
                         E == GlCall::ProgramUniform3fv || E == GlCall::ProgramUniform4fv ||
                         E == GlCall::ProgramUniformMatrix3fv || E == GlCall::ProgramUniformMatrix4fv) {
        return NonNegative(std::get<2>(args)) * UniformComponents(E) * sizeof(GLfloat);
    } else if constexpr (E == GlCall::NamedFramebufferDrawBuffers) {
        return NonNegative(std::get<1>(args)) * sizeof(GLenum);
    } else if constexpr (E == GlCall::TextureParameteriv) {
        // Every parameter this form takes has at most four values.
        return 4 * sizeof(GLint);
    } else if constexpr (E == GlCall::SamplerParameterfv) {
        return 4 * sizeof(GLfloat);
    } else {
        static_assert(E != E, "no pointed data");
        return 0;
    }
}

}  // namespace d3d9::gl
