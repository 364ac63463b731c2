// The standard shader's program table: requested and compiled variants in one caller buffer,
// compiled entries sorted by key and found by bisection, pending ones in request order.
// Main thread only; one table per process.
#pragma once

#include <cstdint>

#include "xw/shader/xw_shader_key.h"
#include "xw/shader/xw_shader_program.h"
#include "xw/shader/xw_shader_profile.h"

struct XwObject;
struct XwListEntry;

// (key words, least significant first, vs source, vs length, ps source, ps length) -> negative
// on failure.
using XwShaderCompileHook = int32_t (*)(const uint32_t key[4], const char* vsSource, uint32_t vsLength,
                                        const char* psSource, uint32_t psLength);
// (kind 0 vertex / 1 pixel, text, size)
using XwShaderErrorHook = void (*)(int32_t kind, const char* text, uint32_t size);

// Lays the key and record arrays into buffer (xwGetStdShaderBufferSize(capacity) bytes, 8-byte
// aligned), empties the table and queues the default variants.
void xwInitStdShader(const XwShaderProfile* profile, void* buffer, int32_t capacity);
int32_t xwGetStdShaderBufferSize(int32_t count);
// The buffer the table was last laid into (null before the first init).
const void* xwGetStdShaderBuffer();

// Stores the sources (kept by the caller) and switches on-demand compilation on when enable is
// not 0.
void xwSetStdShaderSources(int32_t enable, const char* vsSource, uint32_t vsLength, const char* psSource,
                           uint32_t psLength);
void xwSetShaderCompileHook(XwShaderCompileHook hook);  // null restores the built-in hook
XwShaderCompileHook xwGetShaderCompileHook();          // null while the built-in one is installed
void xwSetShaderErrorHook(XwShaderErrorHook hook);
XwShaderErrorHook xwGetShaderErrorHook();
void xwSetShaderCompileFlags(uint32_t flags);
uint32_t xwGetShaderCompileFlags();
void xwSetMaterialLightingType(int32_t type);
int32_t xwGetMaterialLightingType();
// Held for the feature records; the key layout has no field for it yet, so keys do not depend on it.
void xwSetFeatureMode(int32_t mode);
int32_t xwGetFeatureMode();
int32_t xwGetShaderCount();          // listed entries, compiled and pending
int32_t xwGetCompiledShaderCount();  // compiled entries

// Index of the entry, appended as pending when new; -1 when the table is full.
int32_t xwRequestShaderKey(const XwShaderKey* key);
int32_t xwRequestShaderFeatures(const XwShaderFeatures* features);
int32_t xwRequestShaderSwitches(int32_t lighting, int32_t normal, int32_t colour, int32_t textured, int32_t coordMode);
int32_t xwRequestTexturedShader(int32_t textured);
// Drops every pending request, then queues the 24 switch-built and 6 vertex-mode variants and
// the all-zero fallback key.
void xwRequestDefaultShaders();

// The compiled entry with the key; on a miss with on-demand compilation on, the compile hook
// runs once and the search repeats.
XwShaderProgram* xwFindShader(const XwShaderKey* key);
// The compiled entry with the key, never compiling. Filing moves records, so holders of a
// program keep its key and find it again.
XwShaderProgram* xwFindCompiledShader(const XwShaderKey* key);
// Pending entries; when positive the first pending key is unpacked into features.
int32_t xwPreparePendingShader(XwShaderFeatures* features);
void xwUnpackListedShader(XwShaderFeatures* features, int32_t index);
// The key array, with every pending entry's key copied into its slot.
const XwShaderKey* xwGetShaderKeyList();
// Files a compiled (or failed) variant; on success looks up its uniform handles.
void xwStoreCompiledShader(const XwShaderCompileResult* result, const XwShaderFeatures* features);
void xwReleaseShaders();

// 0, or -1 vertex compile, -2 vertex creation, -3 pixel compile, -4 pixel creation failed. Stops
// at the first failure, leaving that entry and the later ones pending.
int32_t xwCompileShaderVariants(const char* vsSource, uint32_t vsLength, const char* psSource, uint32_t psLength);
// One shader of one variant; kind 0 vertex, 1 pixel. 0 or -1.
int32_t xwCompileStdShader(const char* source, uint32_t length, int32_t kind, const XwShaderFeatures* features,
                           ID3DXBuffer** outCode, ID3DXConstantTable** outConstantTable);

// 0, or -1 when the material does not use the standard shader.
int32_t xwBuildShaderFeatures(XwShaderFeatures* features, const XwListEntry* materialEntry, uint32_t drawMode,
                              uint32_t drawOptions, uint32_t groupFlags, uint32_t vertexFlags);
// Number of listed entries, or -1 when a request fails.
int32_t xwRequestObjectShaders(const XwObject* object, const XwListEntry* vertexArrayList, uint32_t drawMode,
                               uint32_t drawOptions);
int32_t xwRequestModelShaders(const XwObject* object, uint32_t drawMode, uint32_t drawOptions);
inline int32_t xwRequestShaderVariants(const XwObject* object, uint32_t drawMode, uint32_t drawOptions) { return xwRequestModelShaders(object, drawMode, drawOptions); }

// The bound variant of the uniform code: the key (all bits set = none) and its program.
const XwShaderKey* xwGetBoundShaderKey();
void xwSetBoundShader(const XwShaderKey* key, XwShaderProgram* program);
void xwResetBoundShaderKey();
XwShaderProgram* xwGetCurrentShaderProgram();
// The fallback key (all zero).
const XwShaderKey* xwGetFallbackShaderKey();
