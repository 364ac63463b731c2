// A running scene for the water surfaces: the effect rig (render channels, camera table, scene
// root, light manager, bank 2 with the two under-water effects at entries 0 and 23) with 12 user
// parameter vectors per environment, a recording device, channels 0, 1 and 11 bound to camera
// slots 0, 1 and 9, a stepping performance counter and a current folder holding the water effect
// files of the data folder and small textures: R32F displacement maps, wave maps, a BMP Fresnel
// ramp and white noise, a cube map and caustics pictures 00 and 02 (01 and the rest missing).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/pause_mgr.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/win32/perf_counter.h"
#include "render/render_channel_services.h"
#include "render/water/infinite_ocean.h"
#include "render/water/ocean.h"
#include "render/water/water_reflection.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "datakit/image_file_writer.h"
#include "support/platform/win32/temp_dir.h"
#include "support/vfx/effect_rig.h"
#include "xw/device/xw_device.h"
#include "support/data_fs_dir.h"

namespace watertest {

inline std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The water effect files and small textures below fs/ of the folder; fresnel is the value of
// the (flat) Fresnel lookup, 255 for a surface that reflects only.
inline void WriteWaterData(const testsupport::TempDir& dir, uint8_t fresnel) {
    for (const char* name : {"Ocean.fx", "InfiniteOcean.fx", "WaterDistort.fx"}) {
        std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty()) << name;
        dir.Write(std::string("fs/shader/") + name, text.str());
    }
    std::vector<float> heights(16);
    for (size_t i = 0; i < heights.size(); ++i) heights[i] = float(i) / 16.0f;
    dir.Write("fs/texture/waterdmap0.dds", Bytes(imagefile::WriteR32fDds(4, 4, heights)));
    dir.Write("fs/texture/waterdmap1.dds", Bytes(imagefile::WriteR32fDds(4, 4, heights)));
    imagefile::DdsOptions flatNormal;
    flatNormal.fill = 0x80;
    dir.Write("fs/texture/wave0.dds", Bytes(imagefile::WriteDds(flatNormal)));
    dir.Write("fs/texture/wave1.dds", Bytes(imagefile::WriteDds(flatNormal)));
    dir.Write("fs/texture/distort.dds", Bytes(imagefile::WriteDds(flatNormal)));
    std::vector<uint8_t> ramp;
    for (int x = 0; x < 4; ++x) ramp.insert(ramp.end(), 3, fresnel);
    dir.Write("fs/texture/fresnel_water_linear.bmp", Bytes(imagefile::WriteBmp(4, 1, 24, ramp)));
    std::vector<uint8_t> noise;
    for (int i = 0; i < 16; ++i) noise.insert(noise.end(), 3, uint8_t((i * 97) & 0xff));
    dir.Write("fs/texture/whitenoise.bmp", Bytes(imagefile::WriteBmp(4, 4, 24, noise)));
    const uint32_t sky[6] = {0xff8080ffu, 0xff8080ffu, 0xffa0c0ffu, 0xff102040u, 0xff8080ffu, 0xff8080ffu};
    dir.Write("fs/texture/cubemap-evul.dds", Bytes(imagefile::WriteCubeDds(4, sky)));
    const std::vector<uint8_t> light(4 * 4 * 3, 0xe0);
    dir.Write("fs/texture/caustics00.jpg", Bytes(imagefile::WriteJpeg(4, 4, light)));
    dir.Write("fs/texture/caustics02.jpg", Bytes(imagefile::WriteJpeg(4, 4, light)));
}

class WaterTest : public ::testing::Test {
protected:
    static constexpr int32_t kEffectA = 0;
    static constexpr int32_t kEffectB = 23;

    // A real device instead of the recording one (the GL tests).
    virtual IDirect3DDevice9* MakeDevice() {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &device), D3D_OK);
        return device;
    }

    void SetUp() override {
        rig = std::make_unique<testsupport::EffectRig>(12);
        std::map<int32_t, std::vector<uint8_t>> sets;
        sets[kEffectA] = testsupport::EndlessEffectSet(kEffectA + 200);
        sets[kEffectB] = testsupport::EndlessEffectSet(kEffectB + 200);
        ASSERT_TRUE(rig->LoadCommonBank(sets));
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        XwDeviceInit(device, &pp, 4, 4);
        for (auto [channel, slot] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{11, 9}})
            CameraTable_FillEnv(RenderChannel_GetEnv(channel), slot);
        char folder[PATH_MAX] = {};
        if (getcwd(folder, sizeof folder) != nullptr) savedFolder = folder;
        WriteData();
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        win32::SetPerformanceCounterOverride(0);
    }

    void TearDown() override {
        win32::SetPerformanceCounterOverride(std::nullopt);
        WaterReflection_Destroy();
        rig->ShutDownScene();
        rig.reset();
        xwDeviceRelease();
        if (device != nullptr) device->Release();
        if (!savedFolder.empty()) {
            EXPECT_EQ(chdir(savedFolder.c_str()), 0);
        }
        g_CPauseMgr.Init();
    }

    void WriteData() { WriteWaterData(dir, 0x80); }

    // Seconds since the counter's start.
    static void SetClock(double seconds) {
        win32::SetPerformanceCounterOverride(LONGLONG(seconds * double(win32::kPerformanceFrequency)));
    }
    static KaCamera* GameCamera() { return CameraTable_GetCamera(9); }
    static void PlaceGameCamera(float x, float y, float z, float tx, float ty, float tz) {
        const KaVector eye{x, y, z, 1.0f}, target{tx, ty, tz, 1.0f};
        GameCamera()->SetPositionTarget(&eye, &target);
        GameCamera()->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
    }

    std::unique_ptr<testsupport::EffectRig> rig;
    IDirect3DDevice9* device = nullptr;
    testsupport::TempDir dir;
    std::string savedFolder;
};

}  // namespace watertest
