/*
 * Collects state and vertex runs for the one batch that can be open, kept in the record
 * KaPrimGetOpenBatchState returns. KaPrimBegin ties a header to a new callback entry, the setters
 * change the header's current state, and KaPrimAppend links runs that copy this state by value and
 * point at the current shader parameters. KaPrimEnd marks the header closed, without which
 * KaPrimBatchDraw refuses to draw it. Order matters: a state setter reaches the runs appended
 * after it, not those already in the list.
 */
#include "scenegfx/prim/ka_prim_batch.h"

#include <cstring>

#include "scene/shader/shader_program.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/prim/ka_prim_batch_state.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"

namespace {

// The open batch, or null after (3, 104).
KaPrimOpenBatch* KaPrimRequireOpen() {
    KaPrimOpenBatch& batch = KaPrimGetOpenBatchState();
    if (batch.open == 0 || batch.header == nullptr) {
        KaReportError(3, 104);
        return nullptr;
    }
    return &batch;
}

// The attribute block the batch's entry captured: the attribute setters write through it.
KaAttr* KaPrimEntryAttr(const KaPrimOpenBatch& batch) {
    return batch.entry != nullptr ? batch.entry->GetAttr() : nullptr;
}

// Moves alpha from the top byte to the bottom one: 0x80112233 becomes 0x11223380. The drawing code
// rotates the other way before it fills its screen vertices, so the two must change together.
uint32_t KaPrimRotateColor(uint32_t argb) {
    return argb << 8 | argb >> 24;
}

// The shader parameters of a batch that was given none.
const KaPrimShaderParams& EmptyShader() {
    static const KaPrimShaderParams empty = [] {
        KaPostShader record;
        ShaderProgram::Clear(&record);
        KaPrimShaderParams params{};
        KaPrimTakeShaderParams(record, &params);
        return params;
    }();
    return empty;
}

// A negative count becomes 0 and one past the record's arrays becomes KA_POST_SHADER_SLOTS, so
// KaPrimTakeSlots never indexes outside them.
int32_t KaPrimClampSlots(int32_t slots) {
    return slots < 0 ? 0 : (slots > KA_POST_SHADER_SLOTS ? KA_POST_SHADER_SLOTS : slots);
}

// Packs the slots that have a handle to the front of out and returns how many there were: with
// handles only in slots 0 and 3, out[0] and out[1] are filled and the result is 2. Without a table
// the result is 0, so a nonzero count implies a table that the draw can call.
int32_t KaPrimTakeSlots(const ID3DXConstantTable* table, const D3DXHANDLE* handles, const float* values,
                        int32_t slots, KaPrimShaderSlot* out) {
    if (table == nullptr) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < slots; ++i) {
        if (handles[i] != nullptr) out[count++] = {handles[i], values[i]};
    }
    return count;
}

// A run to append to: the empty tail left by a failed append, or a new one.
KaPrimRun* KaPrimTakeRun(KaPrimOpenBatch& batch) {
    // A tail without vertices is already linked into the list, so it is refilled in place instead
    // of being followed by another run.
    if (batch.tail != nullptr && batch.tail->vertices == nullptr) return batch.tail;
    auto* run = static_cast<KaPrimRun*>(KaEntryAlloc(static_cast<int32_t>(sizeof(KaPrimRun))));
    if (run == nullptr) return nullptr;
    run->vertices = nullptr;
    run->next = nullptr;
    if (batch.tail != nullptr) {
        batch.tail->next = run;
    } else {
        batch.header->firstRun = run;
    }
    batch.tail = run;
    return run;
}

// Copies the caller's vertices into temporary memory through convert, so the caller's array is not
// needed after the call. A failure before the run is taken leaves the list alone; a failure to get
// vertex memory leaves an empty tail, which KaPrimDrawRun skips and the next append reuses.
template <typename In, typename Out, typename Convert>
int32_t KaPrimAppend(const In* vertices, int32_t count, int32_t perPrimitive, const KaMatrix* matrix,
                     Convert convert) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    if (vertices == nullptr || count <= 0 || matrix == nullptr) return 0;
    KaPrimRun* run = KaPrimTakeRun(*batch);
    if (run == nullptr) return 0;
    // The state is copied by value, the shader parameters only by pointer.
    run->state = batch->header->state;
    run->shader = batch->header->shader;
    batch->header->shaderTaken = 1;
    run->perPrimitive = perPrimitive;
    run->count = count;
    run->matrix = *matrix;
    // The size is computed in 64 bits because count times the vertex size can pass the int32_t
    // that KaTempBegin takes. At 24 bytes a textured vertex, 89478485 vertices still fit and one
    // more is refused.
    uint64_t bytes = static_cast<uint64_t>(count) * sizeof(Out);
    Out* out = bytes <= INT32_MAX ? static_cast<Out*>(KaTempBegin(static_cast<int32_t>(bytes))) : nullptr;
    if (out == nullptr) {
        run->count = 0;
        run->perPrimitive = 0;
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) out[i] = convert(vertices[i]);
    KaTempEnd(out + count);
    // Set last: a non-null pointer is what marks the run as filled, both for KaPrimTakeRun and for
    // the draw.
    run->vertices = out;
    return 1;
}

}  // namespace

KaPrimBatchHeader* KaPrimGetOpenBatch() {
    KaPrimOpenBatch& batch = KaPrimGetOpenBatchState();
    return batch.open != 0 ? batch.header : nullptr;
}

// Builds the entry and the header first and fills in the open-batch record last, so a failure on
// the way leaves no batch open. A batch that is still open is reported as (3, 102) and stays as it
// was.
int32_t KaPrimBegin() {
    KaPrimOpenBatch& batch = KaPrimGetOpenBatchState();
    if (batch.open != 0) {
        KaReportError(3, 102);
        return 0;
    }
    KaEnv* env = KaGetCurrentEnv();
    if (env == nullptr) return 0;
    KaQmxEnvEntry* entry = env->AddCallbackEntry();
    if (entry == nullptr) return 0;
    auto* header = static_cast<KaPrimBatchHeader*>(KaEntryAlloc(static_cast<int32_t>(sizeof(KaPrimBatchHeader))));
    if (header == nullptr) {
        // The entry has already been added to the environment, so it stays there with a null
        // callback and null data.
        entry->SetCallback(nullptr, nullptr);
        return 0;
    }
    entry->SetCallback(KaPrimBatchDraw, header);
    header->closed = 0;
    header->firstRun = nullptr;
    KaPrimBatchState& state = header->state;
    state.texture = nullptr;
    for (KaTextureUnit*& stage : state.stageTextures) stage = nullptr;
    state.stageCount = -1;
    state.program = KA_PRIM_NO_PROGRAM;
    state.translucent = 0;
    const KaAttr* attr = entry->GetAttr();
    state.blendMode = attr != nullptr ? attr->blendMode : 0;
    // The block packs both values in textureMode: the low three bits are the filter attribute, the
    // next three the addressing. A textureMode of 0x0B gives texAttrib 3 and texAddress 1.
    state.texAddress = attr != nullptr ? (attr->textureMode >> 3) & 7 : 0;
    state.texAttrib = attr != nullptr ? attr->textureMode & 7 : 0;
    header->defaultTexAttrib = state.texAttrib;
    header->shader = &EmptyShader();
    header->shaderTaken = 0;
    // The entry keeps the block it captured for the setters to write; the environment goes on
    // with a copy (without frame memory for one, the two stay shared).
    env->CopyAttrOnWrite();
    batch = KaPrimOpenBatch{1, header, entry, nullptr};
    return 1;
}

// Closing only sets a flag and clears the open-batch record; the header and its runs stay
// reachable through the entry's callback data.
int32_t KaPrimEnd() {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    batch->header->closed = 1;
    *batch = KaPrimOpenBatch{};
    return 1;
}

int32_t KaPrimSetType(int32_t program, int32_t translucent) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    batch->header->state.program = program;
    batch->header->state.translucent = translucent;
    return 1;
}

// A null surface clears the texture, and runs appended after that select none.
int32_t KaPrimSetTexture(KaTextureSurface* surface) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    batch->header->state.texture = surface != nullptr ? surface->GetUnit() : nullptr;
    return 1;
}

int32_t KaPrimSetTextureFromList(KaTexture* list, int32_t index) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    batch->header->state.texture = list != nullptr ? list->GetUnit(index) : nullptr;
    return 1;
}

int32_t KaPrimSetStageTexture(KaTextureSurface* surface, int32_t stage) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    // The unsigned cast turns a negative stage into a huge number, so one comparison rejects both
    // ends. A stage outside 0 to 7 is ignored, yet the call still returns 1.
    if (static_cast<uint32_t>(stage) < KA_PRIM_STAGES) {
        batch->header->state.stageTextures[stage] = surface != nullptr ? surface->GetUnit() : nullptr;
    }
    return 1;
}

// The block receives the count plus one: a count of 3 is stored as 3 and written to the block as
// 4. A count outside 0 to 7 is stored as 0, which binds no extra stage in the draw, just like the
// initial -1.
int32_t KaPrimSetStageCount(int32_t count) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    batch->header->state.stageCount = static_cast<uint32_t>(count) < KA_PRIM_STAGES ? count : 0;
    if (KaAttr* attr = KaPrimEntryAttr(*batch)) attr->SetStageCount(static_cast<uint8_t>(count + 1));
    return 1;
}

// The batch state is what the runs copy; the block belongs to the entry as a whole, so the value
// written there last holds for the entire batch.
int32_t KaPrimSetBlendMode(int32_t mode) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    batch->header->state.blendMode = mode;
    if (KaAttr* attr = KaPrimEntryAttr(*batch)) attr->SetBlendMode(static_cast<uint8_t>(mode));
    return 1;
}

int32_t KaPrimSetTexAddress(int32_t bits) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    batch->header->state.texAddress = bits;
    if (KaAttr* attr = KaPrimEntryAttr(*batch)) attr->SetTexAddress(static_cast<uint8_t>(bits));
    return 1;
}

int32_t KaPrimSetTexAttrib(int32_t value) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    batch->header->state.texAttrib = value;
    if (KaAttr* attr = KaPrimEntryAttr(*batch)) attr->SetTexFilter(static_cast<uint8_t>(value));
    return 1;
}

// The vertex count must be known before the pixel slots are packed, as they start right behind:
// with two vertex constants and one pixel constant, slots[0] and slots[1] are vertex ones and
// slots[2] is the pixel one. Shaders and tables are copied as plain pointers with no reference
// added, so they must still exist when the batch is drawn.
void KaPrimTakeShaderParams(const KaPostShader& record, int32_t vertexSlots, int32_t pixelSlots,
                            KaPrimShaderParams* params) {
    params->drawCallback = record.drawCallback;
    params->vertexShader = record.vertexShader;
    params->pixelShader = record.pixelShader;
    params->vertexConstants = record.vertexConstants;
    params->pixelConstants = record.pixelConstants;
    params->vertexCount = KaPrimTakeSlots(record.vertexConstants, record.vertexHandles, record.vertexValues,
                                          KaPrimClampSlots(vertexSlots), params->slots);
    params->pixelCount = KaPrimTakeSlots(record.pixelConstants, record.pixelHandles, record.pixelValues,
                                         KaPrimClampSlots(pixelSlots), params->slots + params->vertexCount);
}

void KaPrimTakeShaderParams(const KaPostShader& record, KaPrimShaderParams* params) {
    KaPrimTakeShaderParams(record, KA_POST_SHADER_SLOTS, KA_POST_SHADER_SLOTS, params);
}

int32_t KaPrimSetShaderParam(const KaPostShader* record) {
    return KaPrimSetShaderParamSlots(record, KA_POST_SHADER_SLOTS, KA_POST_SHADER_SLOTS);
}

int32_t KaPrimSetShaderParamSlots(const KaPostShader* record, int32_t vertexSlots, int32_t pixelSlots) {
    KaPrimOpenBatch* batch = KaPrimRequireOpen();
    if (batch == nullptr) return 0;
    // A null record counts as success and leaves the current parameters in place.
    if (record == nullptr) return 1;
    KaPrimBatchHeader* header = batch->header;
    KaPrimShaderParams* target = &header->stored;
    if (header->shaderTaken != 0) {
        // A run holds the record the batch has: this one goes to a record of its own.
        target = static_cast<KaPrimShaderParams*>(KaEntryAlloc(static_cast<int32_t>(sizeof(KaPrimShaderParams))));
        if (target == nullptr) return 0;
    }
    KaPrimTakeShaderParams(*record, vertexSlots, pixelSlots, target);
    header->shader = target;
    header->shaderTaken = 0;
    return 1;
}

int32_t KaPrimAddVerticesPC(const KaPrimVertexPC* vertices, int32_t count, int32_t perPrimitive,
                            const KaMatrix* matrix) {
    return KaPrimAppend<KaPrimVertexPC, KaPrimStoredPC>(vertices, count, perPrimitive, matrix,
                                                         [](const KaPrimVertexPC& v) {
                                                             return KaPrimStoredPC{v.x, v.y, v.z,
                                                                                   KaPrimRotateColor(v.color)};
                                                         });
}

int32_t KaPrimAddVerticesPCT(const KaPrimVertexPCT* vertices, int32_t count, int32_t perPrimitive,
                             const KaMatrix* matrix) {
    return KaPrimAppend<KaPrimVertexPCT, KaPrimStoredPCT>(
        vertices, count, perPrimitive, matrix, [](const KaPrimVertexPCT& v) {
            return KaPrimStoredPCT{v.x, v.y, v.z, KaPrimRotateColor(v.color), v.u, v.v};
        });
}
