// A running frame for the visual effects' own renderers: the scene graphics layer, recording
// render channels, the camera table (slot 9 the game camera), the script manager, the pause
// manager, a frame timer whose delta the test sets, a device (a recording one unless a test gives
// its own) and a current folder holding fs/shader/ and fs/texture/ with the effect files of the
// data folder and small textures written here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/platform/win32/temp_dir.h"

class IDirect3DDevice9;
class KaCamera;
class KaEnv;
class MlTask;
class MlTaskSystem;

namespace testsupport {

class LayerSession;
class RecordingRenderChannels;

class VfxRig {
public:
    explicit VfxRig(IDirect3DDevice9* device = nullptr);
    ~VfxRig();
    VfxRig(const VfxRig&) = delete;
    VfxRig& operator=(const VfxRig&) = delete;

    // The Main then the Draw phase of the task tree, after channel 11's entries of the last frame
    // are dropped.
    void Frame();
    // The real-time frame delta (the game-speed one is it times GameSpeed).
    void SetDelta(float frames);
    // Copies an effect file of the data folder, or writes a file, below fs/.
    void CopyEffect(const char* name);
    void WriteFile(const std::string& relative, const std::string& bytes);
    void WriteSmokeData();
    void WriteTrackData();

    MlTask* Root() const { return m_Root; }
    KaEnv* Channel(int32_t channel) const;
    KaCamera* GameCamera() const;
    IDirect3DDevice9* Device() const { return m_Device; }

private:
    std::unique_ptr<LayerSession> m_Layer;
    std::unique_ptr<RecordingRenderChannels> m_Channels;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
    IDirect3DDevice9* m_Device = nullptr;
    TempDir m_Dir;
    std::string m_SavedFolder;
};

}  // namespace testsupport
