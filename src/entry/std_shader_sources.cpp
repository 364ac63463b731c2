/*
 * Loads the standard shader's texts into the work heap at start-up, sets default lights and
 * camera, and publishes the matrix stack and the source record by name. One file-wide structure
 * owns the buffers. If the generator or the record finds no room, the free function undoes the
 * half-done load. It withdraws the names before it releases the memory behind them and leaves the
 * structure empty, so that a load can run again.
 */
#include "entry/std_shader_sources.h"

#include <cstring>

#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_heap.h"
#include "entry/module_folder.h"
#include "framework/base/vo_debug.h"
#include "platform/win32/module_path.h"
#include "render/light/shadow_map_size.h"
#include "xw/device/xw_projection.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_matrix_stack.h"
#include "xw/shader/xw_lights.h"
#include "xw/shader/xw_shader_profile.h"
#include "xw/shader/xw_shader_table.h"

namespace {

// 16384 bytes over the kStdMatrixStackDepth of 256 entries make 64 bytes each, room for sixteen
// floats; a greater depth needs a larger buffer.
constexpr uint32_t kMatrixStackBytes = 16 * 1024;
constexpr uint32_t kWorkAlignment = 16;
// A full turn is 65536, so a sixth of it is 10922.67, cut to 10922, just under 60 degrees.
constexpr int32_t kSixtyDegrees = 10922;  // 16-bit angle units
constexpr int32_t kParallelLight = 1;
constexpr int32_t kGeneratorEntries = 256;

// What a load owns. A null pointer means not allocated, which lets FreeStdShaderSources run at any
// stage. The stack's header lies in the structure itself and only its entries in matrixBuffer, so
// the address published for the stack is that of a global.
struct LoadedSources {
    XwMatrixStack matrixStack{};
    void* matrixBuffer = nullptr;
    void* generatorBuffer = nullptr;
    StdShaderDataBuff* record = nullptr;
    char* vertexSource = nullptr;
    char* pixelSource = nullptr;
    char* folder = nullptr;
};

LoadedSources g_Sources;

void* WorkAlloc(uint32_t size) {
    return QmxWorkAlloc(size, kWorkAlignment, __FILE__, __LINE__);
}

void WorkFree(void* address) {
    if (address != nullptr) QmxWorkFree(address, __FILE__, __LINE__);
}

// The scene's default lighting and camera: ambient 0.8, one parallel light, a 60-degree view.
void SetDefaultLightsAndProjection() {
    xwInitLights();
    xwSetSceneAmbient(0.8f, 0.8f, 0.8f);
    XwMatrix projection;
    xwMatrixPerspectiveFov(&projection, kSixtyDegrees, 1.3333f, 1.0f, 10000.0f);
    xwSetProjection(&projection, 0);
    uint8_t description[64] = {};
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float direction[3] = {0.0f, -1.0f, 0.0f};
    xwInitParallelLight(description, colour, 1.0f, direction);
    xwSetLight(0, description, kParallelLight);
    xwEnableLight(0, 1);
}

// The generator's first set-up; the shader manager lays its own table over it later.
bool InitShaderGenerator() {
    XwShaderProfile profile;
    xwInitStdShaderProfile(&profile);
    profile.NORMALIZE_VTX_NORMAL = 1;
    profile.LIGHT_AMBIENT = 1;
    profile.FOG_MODEL = 1;
    profile.DISTANCE_FOG = 1;
    profile.FRAG_FOG = 1;
    profile.SHADOWMAP_SIZE = ShadowMgr_GetMapSize(0);
    // The size is asked for the same entry count that the generator is set up with below; the two
    // must stay equal, or the buffer would not fit the table.
    const int32_t bytes = xwGetStdShaderBufferSize(kGeneratorEntries);
    g_Sources.generatorBuffer = WorkAlloc(static_cast<uint32_t>(bytes));
    if (g_Sources.generatorBuffer == nullptr) {
        VoPrintError("no room for the shader generator (%d bytes)", bytes);
        return false;
    }
    xwInitStdShader(&profile, g_Sources.generatorBuffer, kGeneratorEntries);
    return true;
}

// Size first, then the whole text into a zero-terminated work-heap buffer; null on failure.
char* ReadSource(const char* folder, const char* name, uint32_t* size) {
    *size = 0;
    QmxFile file(folder, name);
    // GetSize is asked only of a file that opened; an empty file is then treated like a missing
    // one, so a returned text has at least one byte.
    const uint32_t length = file.IsFailed() ? 0 : file.GetSize();
    if (file.IsFailed() || length == 0) {
        VoPrintError("cannot read the shader source %s%s", folder, name);
        return nullptr;
    }
    // Added up in 64 bits because a length of 4294967295 plus the terminator would wrap to 0 in 32
    // bits; here it gives 4294967296 and is refused.
    const uint64_t bytes = uint64_t{length} + 1;
    if (bytes > UINT32_MAX) return nullptr;
    char* text = static_cast<char*>(WorkAlloc(static_cast<uint32_t>(bytes)));
    if (text == nullptr) {
        VoPrintError("no room for the shader source %s (%u bytes)", name, length);
        return nullptr;
    }
    if (file.Read(text, 0, length) <= 0 || file.IsFailed()) {
        VoPrintError("cannot read the shader source %s%s", folder, name);
        WorkFree(text);
        return nullptr;
    }
    text[length] = '\0';
    *size = length;
    return text;
}

}  // namespace

bool LoadStdShaderSources() {
    // A record present means an earlier load got this far: nothing is read again and the earlier
    // outcome is repeated, so a source that could not be read stays missing until
    // FreeStdShaderSources has run.
    if (g_Sources.record != nullptr)
        return g_Sources.record->vertexSource != nullptr && g_Sources.record->pixelSource != nullptr;
    g_Sources.matrixBuffer = WorkAlloc(kMatrixStackBytes);
    if (g_Sources.matrixBuffer == nullptr) {
        VoPrintError("no room for the matrix stack");
        return false;
    }
    xwMatrixStack_Init(&g_Sources.matrixStack, static_cast<XwMatrix*>(g_Sources.matrixBuffer), kStdMatrixStackDepth);
    QmxSearchServer_Register(kMatrixStackName, &g_Sources.matrixStack, 0, 0);

    SetDefaultLightsAndProjection();
    if (!InitShaderGenerator()) {
        FreeStdShaderSources();
        return false;
    }

    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    char folder[MAX_PATH];
    GetFolderOfPath(path, folder, sizeof(folder));
    const size_t folderBytes = std::strlen(folder) + 1;
    g_Sources.folder = static_cast<char*>(WorkAlloc(static_cast<uint32_t>(folderBytes)));
    g_Sources.record = static_cast<StdShaderDataBuff*>(WorkAlloc(sizeof(StdShaderDataBuff)));
    if (g_Sources.folder == nullptr || g_Sources.record == nullptr) {
        VoPrintError("no room for the shader source record");
        FreeStdShaderSources();
        return false;
    }
    std::memcpy(g_Sources.folder, folder, folderBytes);

    // Filled here and copied over in one go, so that the reserved words are 0 and the name is
    // registered only once the record is complete.
    StdShaderDataBuff record{};
    g_Sources.vertexSource = ReadSource(folder, kStdVertexShaderFile, &record.vertexSourceSize);
    g_Sources.pixelSource = ReadSource(folder, kStdPixelShaderFile, &record.pixelSourceSize);
    record.vertexSource = g_Sources.vertexSource;
    record.pixelSource = g_Sources.pixelSource;
    record.folder = g_Sources.folder;
    *g_Sources.record = record;
    QmxSearchServer_Register(kStdShaderDataName, g_Sources.record, 0, 0);
    return record.vertexSource != nullptr && record.pixelSource != nullptr;
}

void FreeStdShaderSources() {
    // Withdraw the names only where they still name these records.
    if (g_Sources.record != nullptr && QmxFindTransferByName(kStdShaderDataName, nullptr, nullptr) == g_Sources.record) {
        QmxUnregisterTransferByName(kStdShaderDataName);
    }
    if (g_Sources.matrixBuffer != nullptr &&
        QmxFindTransferByName(kMatrixStackName, nullptr, nullptr) == &g_Sources.matrixStack) {
        QmxUnregisterTransferByName(kMatrixStackName);
    }
    // The generator must not keep pointing into the buffer freed below.
    if (g_Sources.generatorBuffer != nullptr && xwGetStdShaderBuffer() == g_Sources.generatorBuffer)
        xwInitStdShader(xwStdShaderProfile(), nullptr, 0);
    WorkFree(g_Sources.generatorBuffer);
    WorkFree(g_Sources.vertexSource);
    WorkFree(g_Sources.pixelSource);
    WorkFree(g_Sources.folder);
    WorkFree(g_Sources.record);
    WorkFree(g_Sources.matrixBuffer);
    g_Sources = LoadedSources{};
}

const StdShaderDataBuff* GetStdShaderDataBuff() {
    return g_Sources.record;
}
