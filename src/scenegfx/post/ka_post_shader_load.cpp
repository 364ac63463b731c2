/*
 * Compiles the post shaders from source files at run time and keeps them in a fixed table of
 * records. KaLoadPostShaders assigns the mount name, then for each source row loads the vertex
 * stage, loads the pixel stage and looks up the pixel constants in the new table. Drawing code
 * reaches the records through KaGetPostShader. The device and the screen must exist before
 * loading, and because loading stores new pointers without releasing old ones,
 * KaReleasePostShaders has to run before a second load.
 */
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/file/vo_file.h"
#include "framework/file/vo_file_server.h"
#include "framework/memory/vo_memory.h"
#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/post/ka_post_shader.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_screen.h"

namespace {

// The same name is assigned to the folder and used to open each file, so the stage loaders work
// only after the assignment in KaLoadPostShaders.
constexpr const char* kPostShaderMount = "kaxw_shader+";
constexpr int32_t kPostShaderHostFolder = 1;

// Static storage starts zeroed, so a record that no row loads keeps null shaders, tables and
// handles, which the constant setters check for.
KaPostShader g_PostShaders[KA_POST_SHADER_COUNT];

// The slot must be below KA_POST_SHADER_SLOTS and equal the number the drawing code passes to the
// setters: TransUV is slot 3 here, and the distortion pass sets slot 3.
struct PostConstant {
    const char* name;
    int32_t slot;
};

// One loaded record: its files, pixel entry and the pixel constants looked up by name.
struct PostShaderSource {
    int32_t record;
    const char* vertexFile;
    const char* pixelFile;
    const char* pixelEntry;
    // Shorter lists leave null names at the end. Records 12, 13 and 35 fill all five places and
    // have no end mark, so a loop must also stop at the array's end.
    PostConstant constants[5];
};

// In load order; a constant list ends at the first null name.
constexpr PostShaderSource kPostShaderSources[] = {
    {8, "MonoChrome.vs", "MonoChrome.ps", "main", {{"Rate", 0}}},
    {9, "MonoChrome.vs", "MonoChrome.ps", "Sepia", {{"Rate", 0}}},
    {0, "blur.vs", "blur.ps", "main", {{"TexOffset", 0}}},
    {3, "distortion.vs", "distortion.ps", "main", {{"ScaleU", 1}, {"ScaleV", 2}, {"TransUV", 3}}},
    {1,
     "focus2.vs",
     "focus2.ps",
     "main",
     {{"AlphaOffset", 1}, {"AlphaSlope", 2}, {"BlueOffset", 3}, {"BlueSlope", 4}}},
    {2, "inverse_brightness.vs", "inverse_brightness.ps", "main", {{"InvRatio", 0}}},
    {5, "get_bright_pixel.vs", "get_bright_pixel.ps", "main", {{"LumBias", 0}}},
    {6, "get_dark_pixel.vs", "get_dark_pixel.ps", "main", {{"LumBias", 0}}},
    {7, "supersample_4tap.vs", "supersample_4tap.ps", "main", {{"TexOffset", 0}, {"GaussFactor", 1}}},
    {12,
     "GaussH.vs",
     "GaussH.ps",
     "main",
     {{"WIDTH", 0}, {"HEIGHT", 1}, {"WIDTH8", 2}, {"HEIGHT8", 3}, {"GaussFactor", 4}}},
    {13,
     "GaussV.vs",
     "GaussV.ps",
     "main",
     {{"WIDTH", 0}, {"HEIGHT", 1}, {"WIDTH8", 2}, {"HEIGHT8", 3}, {"GaussFactor", 4}}},
    {20,
     "DoF.vs",
     "DoF.ps",
     "main",
     {{"FocusDepthMin", 2}, {"FocusDepthMax", 3}, {"BlurRateNear", 4}, {"BlurRateFar", 5}}},
    {21, "Laplacian.vs", "Laplacian.ps", "main", {{"WIDTH", 0}, {"HEIGHT", 1}}},
    {34, "get_depth.vs", "get_depth.ps", "main", {{"DepthBorder", 0}}},
    {35,
     "AuraCompose.vs",
     "AuraCompose.ps",
     "main",
     {{"Rate_cur", 3}, {"Rate_old", 4}, {"Aura_r", 5}, {"Aura_g", 6}, {"Aura_b", 7}}},
};

// Reads the whole file into a zero-terminated buffer of size + 1 bytes; null when it cannot be
// opened or read.
char* ReadPostShaderSource(VoFile* file, const char* fileName, int32_t* size) {
    // The caller owns the returned buffer and frees it with VoMemFree. The reported size leaves
    // out the added zero byte, and it is written only on success.
    if (file->OpenReadSynch() == 0 || file->IsError()) return nullptr;
    const int32_t bytes = file->GetSize();
    if (bytes < 0) return nullptr;
    auto* source = static_cast<char*>(VoMemAlloc(static_cast<size_t>(bytes) + 1));
    if (source == nullptr) return nullptr;
    std::memset(source, 0, static_cast<size_t>(bytes) + 1);
    // An empty file skips the read and yields an empty string of size 0, which is then left to the
    // compiler to judge.
    if (bytes > 0 && (file->ReadSynch(source, 0, bytes) == 0 || file->IsError())) {
        VoMemFree(source);
        return nullptr;
    }
    VoPrintInfo("SHADER_SIZE %s:0x%x", fileName, static_cast<unsigned>(bytes));
    *size = bytes;
    return source;
}

// Builds one stage and changes the record only once the device has created the shader, so a
// failure leaves its earlier contents alone. The constant table passes to the record on success
// and is released here on every failure after compiling.
int32_t LoadPostShaderStage(KaPostShader* record, const char* fileName, const char* entry, bool pixel) {
    IDirect3DDevice9* device = xwGetDevice();
    if (record == nullptr || fileName == nullptr || entry == nullptr || device == nullptr) return 0;
    VoFile file(kPostShaderMount, fileName);
    VoPrintWarning("SHADER_PATH %s", kPostShaderMount);
    int32_t size = 0;
    char* source = ReadPostShaderSource(&file, fileName, &size);
    if (source == nullptr) return 0;
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* constants = nullptr;
    // No defines and no include handler are passed, so each source file must be complete in
    // itself. The compiler's message buffer is not requested either, so a failure prints just the
    // fixed text below.
    const HRESULT compiled = D3DXCompileShader(source, static_cast<UINT>(size), nullptr, nullptr, entry,
                                               pixel ? "ps_3_0" : "vs_3_0", 0, &code, nullptr, &constants);
    // The compiled code does not refer to the source text, so the buffer can go before the result
    // is checked.
    VoMemFree(source);
    if (FAILED(compiled) || code == nullptr) {
        VoPrintWarning(pixel ? "--Error PIXEL SHADER COMPILE ---" : "--Error VERTEX SHADER COMPILE ---");
        if (code != nullptr) code->Release();
        if (constants != nullptr) constants->Release();
        return 0;
    }
    const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
    HRESULT created;
    if (pixel) {
        IDirect3DPixelShader9* shader = nullptr;
        created = device->CreatePixelShader(function, &shader);
        if (SUCCEEDED(created)) {
            record->pixelShader = shader;
            record->pixelConstants = constants;
        }
    } else {
        IDirect3DVertexShader9* shader = nullptr;
        created = device->CreateVertexShader(function, &shader);
        if (SUCCEEDED(created)) {
            record->vertexShader = shader;
            record->vertexConstants = constants;
        }
    }
    // The device keeps its own copy of the function, so the code buffer is released whether or not
    // creation succeeded.
    code->Release();
    if (FAILED(created)) {
        VoPrintWarning(pixel ? "--Error PIXEL SHADER CREATION ---" : "--Error VERTEX SHADER CREATION ---");
        if (constants != nullptr) constants->Release();
        return 0;
    }
    return 1;
}

// A null table, left by a failed load, and a name the shader does not use both give a null handle,
// which the setters treat as nothing to set.
D3DXHANDLE FindPostConstant(const ID3DXConstantTable* table, const char* name) {
    return table != nullptr ? table->GetConstantByName(nullptr, name) : nullptr;
}

// The Gaussian records start with the current screen's texel steps.
void StoreGaussValues(KaPostShader* record) {
    const XwScreen* screen = xwGetScreen();
    // The step is two screen pixels, one texel of a half-size target: at a width of 1280, x2 is
    // 0.0015625 and slot 2 gets eight steps, 0.0125. The values are a snapshot and do not follow a
    // later change of screen size.
    const float x2 = (1.0f / screen->m_Width) * 2.0f, y2 = (1.0f / screen->m_Height) * 2.0f;
    record->pixelValues[0] = x2;
    record->pixelValues[1] = y2;
    record->pixelValues[2] = x2 * 8.0f;
    record->pixelValues[3] = y2 * 8.0f;
    record->vertexValues[0] = x2;
    record->vertexValues[1] = y2;
    // Vertex handles are looked up only here, so records other than 12 and 13 have none and
    // SetVertexFloat does nothing for them. The vertex stage must already be loaded.
    record->vertexHandles[0] = FindPostConstant(record->vertexConstants, "WIDTH");
    record->vertexHandles[1] = FindPostConstant(record->vertexConstants, "HEIGHT");
}

// Takes the pointer by reference so that the record's own field becomes null, which makes a second
// release do nothing.
template <typename T>
void ReleasePostObject(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace

// A valid number gives a record even if it was never loaded: record 4 has no source row, so its
// shader pointers are null. Callers must check the fields, not just the returned pointer.
KaPostShader* KaGetPostShader(int32_t n) {
    return n >= 0 && n < KA_POST_SHADER_COUNT ? &g_PostShaders[n] : nullptr;
}

int32_t KaLoadPostVertexShader(KaPostShader* record, const char* fileName, const char* entry) {
    return LoadPostShaderStage(record, fileName, entry, false);
}

int32_t KaLoadPostPixelShader(KaPostShader* record, const char* fileName, const char* entry) {
    return LoadPostShaderStage(record, fileName, entry, true);
}

int32_t KaLoadPostShaders(const char* folder) {
    VoFileServerAssign(kPostShaderMount, kPostShaderHostFolder, folder, 0);
    int32_t result = 0;
    // A failed row does not stop the others. The result comes from the last row's pixel stage
    // alone, record 35, so a 1 says nothing about earlier rows; their records have to be checked
    // for null shaders.
    for (const PostShaderSource& source : kPostShaderSources) {
        KaPostShader* record = &g_PostShaders[source.record];
        KaLoadPostVertexShader(record, source.vertexFile, "main");
        result = KaLoadPostPixelShader(record, source.pixelFile, source.pixelEntry);
        for (const PostConstant& constant : source.constants) {
            if (constant.name == nullptr) break;
            // This must follow the pixel load, since handles come from that shader's own table;
            // after a first load that fails they are null.
            record->pixelHandles[constant.slot] = FindPostConstant(record->pixelConstants, constant.name);
        }
        if (source.record == 12 || source.record == 13) StoreGaussValues(record);
    }
    return result;
}

// Goes through the whole table, including records that were never loaded, whose null pointers are
// skipped. Stored constant values are left as they are; the next load writes those of records 12
// and 13 again.
void KaReleasePostShaders() {
    for (KaPostShader& record : g_PostShaders) {
        ReleasePostObject(record.vertexShader);
        ReleasePostObject(record.pixelShader);
        ReleasePostObject(record.vertexConstants);
        ReleasePostObject(record.pixelConstants);
        // Handles name entries of the released tables.
        std::memset(record.vertexHandles, 0, sizeof record.vertexHandles);
        std::memset(record.pixelHandles, 0, sizeof record.pixelHandles);
    }
}
