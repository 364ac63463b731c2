// The scene layer's hold on the standard shader: copies of its two sources, the variant table's
// work buffer, the variants each loaded model requests, and the disk cache of compiled variants.
// Main thread only.
#pragma once

#include <cstdint>

struct XwObject;
struct XwShaderKey;

// (feature word, mask) pairs, ending with a pair of two all-ones words.
struct KaShaderFeaturePair {
    uint32_t m_Feature;
    uint32_t m_Mask;
};

int32_t KaSetStdShaderSources(const char* vsText, uint32_t vsSize, const char* psText, uint32_t psSize);
int32_t KaFreeStdShaderSources();
int32_t KaInitStdShaderBuffer(void* data, int32_t size);
int32_t KaReleaseStdShaders();
void KaSetShaderCachePaths(const char* sourceFolder, const char* cacheFolder, const char* baseName,
                           const char* vertexExtension, const char* pixelExtension);
// 1, or 0 keeping the old table for null.
int32_t KaSetShaderFeatureTable(const KaShaderFeaturePair* table);
// The table in use before any KaSetShaderFeatureTable.
const KaShaderFeaturePair* KaGetDefaultShaderFeatureTable();
int32_t KaSetShaderCompileMode(int32_t on);
int32_t KaSetShaderCacheMode(int32_t on);
void KaSetShaderDeferBuild(int32_t on);
// Requests the feature table's variants for a loaded model and builds them unless deferred.
int32_t KaRequestObjectShaders(const XwObject* object);
// 0 on success, else the failing compile result.
int32_t KaStdShaderBuild();
int32_t KaStdShaderBuildOne();
// 1 after publishing the sources as "STD_SHADER_DATA_BUFF" in the effect runtime's data-transfer
// registry (when it exists; a record already under the name stays), 0 when a source or the
// buffer is missing. The release (and any change of the sources) withdraws our record's name.
int32_t KaRegisterStdShaderData();
void KaReleaseStdShaderData();
// 0, -1 compile failed, -2 the file cannot be created.
int32_t KaCompileShaderToFile(const char* source, uint32_t size, int32_t pixel, const XwShaderKey* key,
                              const char* path);

// The paths table: source folder, cache folder, base name, vertex and pixel extensions.
const char* KaGetShaderCachePath(int32_t index);
// Variants a pass loaded from or wrote to the cache since the last reset (tests and statistics).
int32_t KaGetShaderCacheLoads();
int32_t KaGetShaderCacheWrites();
// Everything back to its start values, freeing what the module holds.
void KaResetStdShaderState();
