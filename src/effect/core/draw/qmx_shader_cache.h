// The effect runtime's standard-shader loader: each variant the graphics library has pending is
// loaded from the disk cache of compiled variants (the scene layer's file names and content), or
// compiled and written there first; compile errors go to "error.log". It also holds the folders
// the shader compile searches for include files.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"
#include "platform/win32/window_metrics.h"

class IDirect3DDevice9;
class QmString;
struct XwShaderFeatures;

// Takes the graphics library's device and window (the window DirectInput cooperates with),
// empties the include list and makes the include lookup the shader compile's include handler.
void QmxShaderCacheInit();
IDirect3DDevice9* QmxShaderCacheGetDevice();
// Null until QmxShaderCacheInit.
HWND QmxShaderCacheGetWindow();

// Loads every pending variant (compiling into the folder when a file is missing or force is set)
// and registers it with the library. 0, or -1 when a compile, a write or a read failed; variants
// registered before the failure stay registered.
int32_t QmxLoadStdShaders(const char* vsSource, uint32_t vsLength, const char* psSource, uint32_t psLength,
                          const char* folder, int32_t force);
// Compiles one shader of a variant (kind 0 vertex, 1 pixel) and writes the cache file. 0, -1 when
// compiling failed (the errors go to "error.log"), -2 when the file cannot be created.
int32_t QmxCompileShaderToFile(const char* source, uint32_t length, int32_t kind, const XwShaderFeatures* request,
                               const char* path);
// The cache file names of a variant.
void QmxStdShaderFileVs(QmString* out, const char* folder, const XwShaderFeatures* request);
void QmxStdShaderFilePs(QmString* out, const char* folder, const XwShaderFeatures* request);
// Replaces "error.log" in the current folder: a line naming the shader kind, then the text.
void QmxWriteShaderErrorLog(int32_t kind, const char* text);

// Splits the text at ';' and stores the pieces without their surrounding blanks, skipping empty
// ones. 1 when a path was stored, 0 when none was (the list is then empty) or for a null text,
// -1 when there was no memory (the old list stays).
int32_t QmxSetIncludePaths(const char* text);
void QmxClearIncludePaths();
int32_t QmxGetIncludePathCount();
// The stored path at index; null outside the list.
const char* QmxGetIncludePath(int32_t index);

// What the include callback works on. Open: the file's name, and where the loaded block and its
// size are stored. Close: the block to free, in the first field.
struct QmxShaderIncludeRecord {
    const void* nameOrBlock;
    const void** data;
    uint32_t* size;
};
inline constexpr int32_t QMX_INCLUDE_MESSAGE_OPEN = 0;
inline constexpr int32_t QMX_INCLUDE_MESSAGE_CLOSE = 1;
inline constexpr int32_t QMX_INCLUDE_KIND_OPEN = 5;
inline constexpr int32_t QMX_INCLUDE_KIND_CLOSE = 1;
// Open (message 0, kind 5): the first include folder holding a non-empty file of that name, else
// the name itself, is read whole into a block. Close (message 1, kind 1) frees the block.
// S_OK, or E_FAIL for a file found nowhere and any other message.
HRESULT QmxShaderInclude(int32_t message, int32_t kind, QmxShaderIncludeRecord* record);
// The text without leading and trailing spaces and tabs.
void QmxTrimBlanks(QmString* out, const char* text);
