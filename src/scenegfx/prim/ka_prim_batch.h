// Primitive batches: between KaPrimBegin and KaPrimEnd the caller sets a draw program, textures,
// blend and addressing modes and shader parameters, and appends runs of vertices with a matrix.
// Nothing is drawn then: KaPrimBegin adds one callback entry to the current environment, each
// run is copied with a snapshot of the batch state into frame memory, and the entry's callback
// draws the runs of the pass it is asked for. One batch is open at a time.
//
// Draw programs: 1 textured world, 2 coloured world, 3 textured screen, 4 coloured screen,
// 6 coloured world one-pixel lines, 8 coloured screen lines, 21 textured screen through the
// shader program's shaders, 23 the shader program's draw callback. 24 (the default) is no
// program: its runs report (3, 119) and draw nothing.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/post/ka_post_shader.h"

class KaEnv;
class KaQmxEnvEntry;
class KaTexture;
class KaTextureSurface;
class KaTextureUnit;

// Caller vertices; colour 0xAARRGGBB.
struct KaPrimVertexPC {
    float x, y, z;
    uint32_t color;
};
struct KaPrimVertexPCT {
    float x, y, z, u, v;
    uint32_t color;
};
// Stored vertices; colour rotated left by 8 bits (0xRRGGBBAA).
struct KaPrimStoredPC {
    float x, y, z;
    uint32_t color;
};
struct KaPrimStoredPCT {
    float x, y, z;
    uint32_t color;
    float u, v;
};

inline constexpr int32_t KA_PRIM_STAGES = 8;
inline constexpr int32_t KA_PRIM_NO_PROGRAM = 24;

struct KaPrimBatchState {
    KaTextureUnit* texture;
    KaTextureUnit* stageTextures[KA_PRIM_STAGES];
    int32_t stageCount;  // -1: no extra stages
    int32_t program;
    int32_t translucent;
    int32_t blendMode;
    int32_t texAddress;  // bit 1 clamps U, bit 0 clamps V
    int32_t texAttrib;
};

// A shader record as a run draws it: the shaders, their tables and the slots that set a
// constant (a handle in a stage with a table), vertex ones first, each stage in slot order.
// The slots a draw skips are left out, so that the copy a batch takes of a record is a line or
// two instead of the whole record.
struct KaPrimShaderSlot {
    D3DXHANDLE handle;
    float value;
};

struct KaPrimShaderParams {
    void (*drawCallback)();
    IDirect3DVertexShader9* vertexShader;
    IDirect3DPixelShader9* pixelShader;
    ID3DXConstantTable* vertexConstants;
    ID3DXConstantTable* pixelConstants;
    int32_t vertexCount;
    int32_t pixelCount;
    KaPrimShaderSlot slots[2 * KA_POST_SHADER_SLOTS];  // only the first vertexCount + pixelCount are set
};

struct KaPrimRun {
    void* vertices;  // null while empty
    int32_t count;
    int32_t perPrimitive;
    KaMatrix matrix;
    KaPrimRun* next;
    KaPrimBatchState state;
    // The batch's shader parameters when the run was added. They stay as they were: a later
    // KaPrimSetShaderParam of the batch stores its record elsewhere.
    const KaPrimShaderParams* shader;
};

struct KaPrimBatchHeader {
    int32_t closed;  // an unclosed batch draws nothing
    KaPrimRun* firstRun;
    KaPrimBatchState state;
    int32_t defaultTexAttrib;  // the attribute block's filter when the batch began
    // The shader parameters the batch's runs take: a shared empty record until
    // KaPrimSetShaderParam gives one, which is kept in `stored` while no run has taken it.
    const KaPrimShaderParams* shader;
    int32_t shaderTaken;
    KaPrimShaderParams stored;
};

// The attribute setters (blend mode, addressing, filter, stage count) also write the attribute
// block of the batch's entry. That block is the batch's own: KaPrimBegin moves the environment
// on to a copy, so what one batch sets is not the next batch's default.
// All return 1 on success, 0 on failure; all but KaPrimBegin report (3, 104) without an open batch.
int32_t KaPrimBegin();
int32_t KaPrimEnd();
int32_t KaPrimSetType(int32_t program, int32_t translucent);
int32_t KaPrimSetTexture(KaTextureSurface* surface);
int32_t KaPrimSetTextureFromList(KaTexture* list, int32_t index);
int32_t KaPrimSetStageTexture(KaTextureSurface* surface, int32_t stage);
int32_t KaPrimSetStageCount(int32_t count);
int32_t KaPrimSetBlendMode(int32_t mode);
int32_t KaPrimSetTexAddress(int32_t bits);
int32_t KaPrimSetTexAttrib(int32_t value);
int32_t KaPrimSetShaderParam(const KaPostShader* record);
// As KaPrimSetShaderParam, for a record that has no handle past the first vertexSlots and
// pixelSlots (0 to 32) of its stages: the slots past them are not read, so that a record with a
// few constants costs the lines that hold them rather than the whole record's.
int32_t KaPrimSetShaderParamSlots(const KaPostShader* record, int32_t vertexSlots, int32_t pixelSlots);
// The part of a record that a run draws with (of its first vertexSlots and pixelSlots).
void KaPrimTakeShaderParams(const KaPostShader& record, KaPrimShaderParams* params);
void KaPrimTakeShaderParams(const KaPostShader& record, int32_t vertexSlots, int32_t pixelSlots,
                            KaPrimShaderParams* params);
int32_t KaPrimAddVerticesPC(const KaPrimVertexPC* vertices, int32_t count, int32_t perPrimitive,
                            const KaMatrix* matrix);
int32_t KaPrimAddVerticesPCT(const KaPrimVertexPCT* vertices, int32_t count, int32_t perPrimitive,
                             const KaMatrix* matrix);

// The open batch's header, or null (for tests and the font).
KaPrimBatchHeader* KaPrimGetOpenBatch();
// The entry callback that draws a closed batch's runs.
int32_t KaPrimBatchDraw(KaQmxEnvEntry* entry, KaEnv* env, int32_t pass);
// Draws one run with the entry's view-space matrix.
void KaPrimDrawRun(const KaPrimRun* run, const KaMatrix* view);
