// The OpenGL 4.5 core entry points the GL back end calls, loaded through SDL_GL_GetProcAddress.
#pragma once

#include <GL/glcorearb.h>

// The list takes a macro X and applies it to one pair per GL function: the pointer type and the
// function's name without its gl prefix. Api expands it to declare the pointers and LoadApi
// expands it to fill them, so an entry added here is declared and loaded together and the two
// cannot drift apart. The name is turned into text for the lookup, so it needs GL's exact spelling
// and case: X(PFNGLCLEARPROC, Clear) gives a member Clear and a lookup of "glClear". Each line but
// the last must end in a backslash, or the list stops there.
#define VO_GL_FUNCTIONS(X)                                                                             \
    X(PFNGLGETSTRINGPROC, GetString)                                                                   \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                               \
    X(PFNGLGETERRORPROC, GetError)                                                                     \
    X(PFNGLENABLEPROC, Enable)                                                                         \
    X(PFNGLDISABLEPROC, Disable)                                                                       \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                     \
    X(PFNGLDEPTHRANGEPROC, DepthRange)                                                                 \
    X(PFNGLSCISSORPROC, Scissor)                                                                       \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                 \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                                 \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                                                             \
    X(PFNGLCLEARPROC, Clear)                                                                           \
    X(PFNGLCOLORMASKIPROC, ColorMaski)                                                                 \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                   \
    X(PFNGLSTENCILMASKPROC, StencilMask)                                                               \
    X(PFNGLCLIPCONTROLPROC, ClipControl)                                                               \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                   \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                                           \
    X(PFNGLBLENDCOLORPROC, BlendColor)                                                                 \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                   \
    X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                                               \
    X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                                                   \
    X(PFNGLSTENCILMASKSEPARATEPROC, StencilMaskSeparate)                                               \
    X(PFNGLCULLFACEPROC, CullFace)                                                                     \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                   \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                                               \
    X(PFNGLPOINTSIZEPROC, PointSize)                                                                   \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                           \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                               \
    X(PFNGLCREATETEXTURESPROC, CreateTextures)                                                         \
    X(PFNGLTEXTURESTORAGE2DPROC, TextureStorage2D)                                                     \
    X(PFNGLCLEARTEXIMAGEPROC, ClearTexImage)                                                           \
    X(PFNGLTEXTURESUBIMAGE2DPROC, TextureSubImage2D)                                                   \
    X(PFNGLTEXTURESUBIMAGE3DPROC, TextureSubImage3D)                                                   \
    X(PFNGLCOMPRESSEDTEXTURESUBIMAGE3DPROC, CompressedTextureSubImage3D)                               \
    X(PFNGLCOMPRESSEDTEXTURESUBIMAGE2DPROC, CompressedTextureSubImage2D)                               \
    X(PFNGLTEXTUREPARAMETERIPROC, TextureParameteri)                                                   \
    X(PFNGLTEXTUREPARAMETERIVPROC, TextureParameteriv)                                                 \
    X(PFNGLGENERATETEXTUREMIPMAPPROC, GenerateTextureMipmap)                                           \
    X(PFNGLGETTEXTUREIMAGEPROC, GetTextureImage)                                                       \
    X(PFNGLBINDTEXTUREUNITPROC, BindTextureUnit)                                                       \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                         \
    X(PFNGLCREATESAMPLERSPROC, CreateSamplers)                                                         \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                                   \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                                                   \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)                                                 \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                                               \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                                         \
    X(PFNGLCREATEBUFFERSPROC, CreateBuffers)                                                           \
    X(PFNGLNAMEDBUFFERDATAPROC, NamedBufferData)                                                       \
    X(PFNGLNAMEDBUFFERSUBDATAPROC, NamedBufferSubData)                                                 \
    X(PFNGLINVALIDATEBUFFERDATAPROC, InvalidateBufferData)                                             \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                           \
    X(PFNGLCREATEFRAMEBUFFERSPROC, CreateFramebuffers)                                                 \
    X(PFNGLNAMEDFRAMEBUFFERTEXTUREPROC, NamedFramebufferTexture)                                       \
    X(PFNGLNAMEDFRAMEBUFFERDRAWBUFFERSPROC, NamedFramebufferDrawBuffers)                               \
    X(PFNGLNAMEDFRAMEBUFFERREADBUFFERPROC, NamedFramebufferReadBuffer)                                 \
    X(PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC, CheckNamedFramebufferStatus)                               \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                       \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                 \
    X(PFNGLBLITNAMEDFRAMEBUFFERPROC, BlitNamedFramebuffer)                                             \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                 \
    X(PFNGLCREATEVERTEXARRAYSPROC, CreateVertexArrays)                                                 \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                       \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                 \
    X(PFNGLENABLEVERTEXARRAYATTRIBPROC, EnableVertexArrayAttrib)                                       \
    X(PFNGLDISABLEVERTEXARRAYATTRIBPROC, DisableVertexArrayAttrib)                                     \
    X(PFNGLVERTEXARRAYATTRIBFORMATPROC, VertexArrayAttribFormat)                                       \
    X(PFNGLVERTEXARRAYATTRIBBINDINGPROC, VertexArrayAttribBinding)                                     \
    X(PFNGLVERTEXARRAYVERTEXBUFFERPROC, VertexArrayVertexBuffer)                                       \
    X(PFNGLVERTEXARRAYELEMENTBUFFERPROC, VertexArrayElementBuffer)                                     \
    X(PFNGLVERTEXARRAYBINDINGDIVISORPROC, VertexArrayBindingDivisor)                                   \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                                         \
    X(PFNGLCREATESHADERPROGRAMVPROC, CreateShaderProgramv)                                             \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                             \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                   \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                           \
    X(PFNGLCREATEPROGRAMPIPELINESPROC, CreateProgramPipelines)                                         \
    X(PFNGLUSEPROGRAMSTAGESPROC, UseProgramStages)                                                     \
    X(PFNGLBINDPROGRAMPIPELINEPROC, BindProgramPipeline)                                               \
    X(PFNGLDELETEPROGRAMPIPELINESPROC, DeleteProgramPipelines)                                         \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                 \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                                                     \
    X(PFNGLPROGRAMUNIFORM1IPROC, ProgramUniform1i)                                                     \
    X(PFNGLPROGRAMUNIFORM1IVPROC, ProgramUniform1iv)                                                   \
    X(PFNGLPROGRAMUNIFORM2IVPROC, ProgramUniform2iv)                                                   \
    X(PFNGLPROGRAMUNIFORM3IVPROC, ProgramUniform3iv)                                                   \
    X(PFNGLPROGRAMUNIFORM4IVPROC, ProgramUniform4iv)                                                   \
    X(PFNGLPROGRAMUNIFORM1FVPROC, ProgramUniform1fv)                                                   \
    X(PFNGLPROGRAMUNIFORM2FVPROC, ProgramUniform2fv)                                                   \
    X(PFNGLPROGRAMUNIFORM3FVPROC, ProgramUniform3fv)                                                   \
    X(PFNGLPROGRAMUNIFORM4FVPROC, ProgramUniform4fv)                                                   \
    X(PFNGLPROGRAMUNIFORMMATRIX4FVPROC, ProgramUniformMatrix4fv)                                       \
    X(PFNGLPROGRAMUNIFORMMATRIX3FVPROC, ProgramUniformMatrix3fv)                                       \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                 \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                                         \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                                                 \
    X(PFNGLGENQUERIESPROC, GenQueries)                                                                 \
    X(PFNGLDELETEQUERIESPROC, DeleteQueries)                                                           \
    X(PFNGLBEGINQUERYPROC, BeginQuery)                                                                 \
    X(PFNGLENDQUERYPROC, EndQuery)                                                                     \
    X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v)                                               \
    X(PFNGLFINISHPROC, Finish)                                                                         \
    X(PFNGLFLUSHPROC, Flush)

namespace d3d9::gl {

// A table of plain function pointers, one for each entry of the list and in the list's order. They
// are null until LoadApi fills them, and it leaves null those it cannot find, so a table may be
// called through only after LoadApi has returned true. Every entry counts as required: a single
// missing one makes LoadApi return false, and GlBackend::Start then fails. A plain assignment
// copies the whole table; Start uses that to keep a second table whose pointers can be changed
// apart from the first.
struct Api {
// Turns a pair of the list into a data member, so X(PFNGLCLEARPROC, Clear) becomes "PFNGLCLEARPROC
// Clear = nullptr;". The type has to be the one for that very function: LoadApi converts the
// address with reinterpret_cast, which checks nothing, and a wrong type would compile and then
// pass the arguments wrongly.
#define VO_GL_MEMBER(type, name) type name = nullptr;
    // The members bear the names of the GL functions without the prefix, so a call reads
    // m_Gl.Clear(mask) where plain GL has glClear(mask). The helper macro is undefined straight
    // after its use, which keeps it out of the files that include this header.
    VO_GL_FUNCTIONS(VO_GL_MEMBER)
#undef VO_GL_MEMBER
};

// Loads every entry point from the current context; false (with a message) when one is missing.
bool LoadApi(Api* api);

}  // namespace d3d9::gl
