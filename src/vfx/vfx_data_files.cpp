/*
 * Loads effects and textures from paths below the current directory. Both loaders return null
 * without a device or on failure, so callers must test the result, and they own the reference they
 * receive.
 */
#include "vfx/vfx_data_files.h"

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3dx_effect.h"
#include "platform/d3d9/d3dx_texture_file.h"
#include "platform/win32/module_path.h"
#include "xw/device/xw_device.h"

std::string VfxDataPath(const char* relative) {
    char folder[1024] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    // The separator is added: a folder name followed by "./" reads only on Windows.
    std::string path = length > 0 && length < sizeof folder ? std::string(folder) + "/" : std::string();
    return path + "./" + relative;
}

ID3DXEffect* VfxLoadEffect(const char* relative) {
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return nullptr;
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const std::string path = VfxDataPath(relative);
    D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &effect, &errors);
    // Compiler text alone does not decide the result: an effect that was created is returned even
    // when a message was logged with it.
    if (errors != nullptr) {
        // The text is one line that names the file and the line.
        std::string text = static_cast<const char*>(errors->GetBufferPointer());
        while (!text.empty() && text.back() == '\n') text.pop_back();
        VoPrintError("%s", text.c_str());
        errors->Release();
    } else if (effect == nullptr) {
        VoPrintError("%s: the effect could not be created", relative);
    }
    return effect;
}

IDirect3DTexture9* VfxLoadTexture(const char* relative) {
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return nullptr;
    IDirect3DTexture9* texture = nullptr;
    if (D3DXCreateTextureFromFileA(device, VfxDataPath(relative).c_str(), &texture) != D3D_OK) {
        VoPrintWarning("%s: the texture could not be loaded", relative);
        return nullptr;
    }
    return texture;
}
