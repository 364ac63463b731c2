/*
 * Builds the surroundings an effect renderer needs, runs them frame by frame and takes them down
 * again. The constructor starts the services, binds the device and moves the process into a
 * temporary folder, where relative paths such as fs/shader/ then resolve; the task tree comes
 * last. A test puts its objects under Root, writes the data they load and calls Frame. The current
 * folder and GameSpeed belong to the whole process, so the destructor sets them back.
 */
#include "support/vfx/vfx_rig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/script_mgr.h"
#include "platform/d3d9/d3d9_device.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/env/ka_env.h"
#include "datakit/image_file_writer.h"
#include "support/render/recording_render.h"
#include "support/scenegfx/layer_fixture.h"
#include "xw/device/xw_device.h"
#include "support/data_fs_dir.h"

namespace testsupport {

VfxRig::VfxRig(IDirect3DDevice9* device) {
    m_Layer = std::make_unique<LayerSession>();
    EXPECT_TRUE(m_Layer->Started());
    m_Channels = std::make_unique<RecordingRenderChannels>(64);
    CameraTable_Create();
    EXPECT_TRUE(ScriptMgr_Init());
    g_CPauseMgr.Init();
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_Get()->m_DeltaFrames = 1.0f;
    GameSpeed = 1.0f;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    if (device != nullptr) {
        m_Device = device;
        // The extra reference makes both branches alike: the destructor releases one, and a caller
        // that passed its own device keeps the one it had.
        m_Device->AddRef();
    } else {
        EXPECT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &m_Device), D3D_OK);
    }
    XwDeviceInit(m_Device, &pp, 4, 4);
    char folder[PATH_MAX] = {};
    // When getcwd fails the saved folder stays empty, and the destructor then skips the change
    // back.
    if (getcwd(folder, sizeof folder) != nullptr) m_SavedFolder = folder;
    EXPECT_EQ(chdir(m_Dir.Path().c_str()), 0);
    m_Tasks = std::make_unique<MlTaskSystem>();
    m_Root = new MlTask(m_Tasks.get());
}

VfxRig::~VfxRig() {
    // The tasks go first, while the device, camera table and render channels they may use still
    // stand.
    m_Tasks.reset();
    // The folder is left before m_Dir is destroyed, which happens after this body because it is a
    // member.
    if (!m_SavedFolder.empty()) {
        EXPECT_EQ(chdir(m_SavedFolder.c_str()), 0);
    }
    xwDeviceRelease();
    if (m_Device) m_Device->Release();
    FrameTimer_Term();
    GameSpeed = 1.0f;
    g_CPauseMgr.Init();
    ScriptMgr_Release();
    CameraTable_Destroy();
    m_Channels.reset();
    m_Layer.reset();
}

void VfxRig::Frame() {
    if (KaEnv* env = Channel(11)) env->ResetFrame();
    m_Tasks->RunMain();
    m_Tasks->RunDraw();
}

void VfxRig::SetDelta(float frames) {
    FrameTimer_Get()->m_DeltaFrames = frames;
}

KaEnv* VfxRig::Channel(int32_t channel) const {
    return m_Channels->Env(channel);
}

KaCamera* VfxRig::GameCamera() const {
    return CameraTable_GetCamera(9);
}

void VfxRig::CopyEffect(const char* name) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that cannot be opened leaves the text empty too, so one check covers both cases. The
    // assertion returns from CopyEffect alone; its caller goes on.
    ASSERT_FALSE(text.str().empty()) << name;
    WriteFile(std::string("fs/shader/") + name, text.str());
}

void VfxRig::WriteFile(const std::string& relative, const std::string& bytes) {
    m_Dir.Write(relative, bytes);
}

namespace {

std::string VfxBytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void VfxRig::WriteSmokeData() {
    CopyEffect("SmokeRender.fx");
    imagefile::DdsOptions white;
    white.fill = 0xff;
    WriteFile("fs/texture/smoke.dds", VfxBytes(imagefile::WriteDds(white)));
}

void VfxRig::WriteTrackData() {
    CopyEffect("TrackRender.fx");
    imagefile::DdsOptions grey;
    grey.fill = 0xff;
    WriteFile("fs/texture/ZEZ2_M_E_LS_M8C_Tracked.dds", VfxBytes(imagefile::WriteDds(grey)));
    WriteFile("fs/texture/track_of_car_on_road.dds", VfxBytes(imagefile::WriteDds(grey)));
    // 2 x 2 pixels at four bytes each make the 16 bytes.
    WriteFile("fs/texture/track_of_car_on_grass.png",
              VfxBytes(imagefile::WritePng(2, 2, std::vector<uint8_t>(16, 0xff))));
}

}  // namespace testsupport
