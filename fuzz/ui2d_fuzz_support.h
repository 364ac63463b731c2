// What the 2D layer's fuzz targets share: a data folder the file layer reads from, and the scene
// layer's texture system on a recording device (the sprite sets' textures are made on it).
//
// The file layer opens data paths relative to the working folder, so a target switches into its
// data folder only while a load runs. The folder links "build" back to the starting folder, so
// that an input that crashes during the load still lands under libFuzzer's relative artifact
// prefix.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "platform/cri/cri_kit.h"
#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/store_error_hooks.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "ui2d/file/file_manager.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "recording_device.h"

namespace fuzz_ui2d_support {

class DataFolder {
public:
    explicit DataFolder(const char* name) {
        m_Home = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string("vo-fuzz-") + name + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        m_Path = pattern;
        std::error_code ignored;
        if (std::filesystem::exists(m_Home / "build")) std::filesystem::create_directory_symlink(m_Home / "build", m_Path / "build", ignored);
    }
    ~DataFolder() {
        std::error_code ignored;
        if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ignored);  // the link, not its target
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    bool Ok() const { return !m_Path.empty(); }
    void Write(const std::string& relative, const void* data, size_t size) const {
        const std::filesystem::path file = m_Path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    void Write(const std::string& relative, const std::string& bytes) const { Write(relative, bytes.data(), bytes.size()); }
    const std::filesystem::path& Path() const { return m_Path; }
    const std::filesystem::path& Home() const { return m_Home; }

private:
    std::filesystem::path m_Home;
    std::filesystem::path m_Path;
};

// The working folder is the data folder while one of these lives.
class InDataFolder {
public:
    explicit InDataFolder(const DataFolder& folder) : m_Home(folder.Home()) {
        std::error_code ignored;
        std::filesystem::current_path(folder.Path(), ignored);
    }
    ~InDataFolder() {
        std::error_code ignored;
        std::filesystem::current_path(m_Home, ignored);
    }
    InDataFolder(const InDataFolder&) = delete;
    InDataFolder& operator=(const InDataFolder&) = delete;

private:
    std::filesystem::path m_Home;
};

// A fresh file layer (no archive left open from the last input) reading with plain streams.
inline void RestartFileLayer() {
    FileManager_RestartForTest();
}

// The arena, a recording device with the graphics library on it, the object manager and the
// texture system (as the sprite sets' texture entries need them). Made once per process.
class TextureSystem {
public:
    TextureSystem() {
        if (!arena::Init()) return;
        m_Device = FuzzRecordingDevice();
        if (m_Device == nullptr) return;
        KaBuildErrorTable();
        KaStoreErrorBuildTable();
        constexpr uint32_t kHeapSize = 1u << 24;
        m_TextureHeap = new VoHeap(VoMemAlloc(kHeapSize), kHeapSize, 64);
        m_ObjectHeap = new VoHeap(VoMemAlloc(kHeapSize), kHeapSize, 64);
        if (KaObjectManagerCreate(m_ObjectHeap) != 1) return;
        KaTextureSystemResetGlobals();
        m_Ok = KaTextureSystemStart(m_TextureHeap, 0) == 1;
    }
    bool Ok() const { return m_Ok; }
    // Deletes the released containers (the layer's frame-end sweep).
    void Sweep() {
        for (int i = 0; i < 8; ++i) KaObjectManagerFrame();
    }

private:
    bool m_Ok = false;
    IDirect3DDevice9* m_Device = nullptr;
    VoHeap* m_TextureHeap = nullptr;
    VoHeap* m_ObjectHeap = nullptr;
};

}  // namespace fuzz_ui2d_support
