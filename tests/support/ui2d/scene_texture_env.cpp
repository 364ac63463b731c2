#include "support/ui2d/scene_texture_env.h"

#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/store_error_hooks.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"

namespace testsupport {
namespace {

constexpr uint32_t kHeapSize = 1 << 22;

}  // namespace

SceneTextureEnv::SceneTextureEnv() {
    if (!arena::Init()) return;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    const D3DCAPS9 caps = d3d9::DefaultCaps();
    if (d3d9::CreateRecordingDevice(pp, &caps, &m_Device) != D3D_OK) return;
    xwResetSaveSet();
    XwDeviceInit(m_Device, &pp, 4, 4);
    KaBuildErrorTable();
    KaStoreErrorBuildTable();
    m_TextureArea = VoMemAlloc(kHeapSize);
    m_TextureHeap = new VoHeap(m_TextureArea, kHeapSize, 64);
    m_ObjectArea = VoMemAlloc(kHeapSize);
    m_ObjectHeap = new VoHeap(m_ObjectArea, kHeapSize, 64);
    if (KaObjectManagerCreate(m_ObjectHeap) != 1) return;
    KaTextureSystemResetGlobals();
    m_Ok = KaTextureSystemStart(m_TextureHeap, 0) == 1;
}

void SceneTextureEnv::Sweep() {
    for (int i = 0; i < 8; ++i) KaObjectManagerFrame();
}

SceneTextureEnv::~SceneTextureEnv() {
    Sweep();
    if (KaTextureSystemExists()) KaTextureSystemEnd();
    KaObjectManagerDestroy();
    delete m_ObjectHeap;
    delete m_TextureHeap;
    if (m_ObjectArea) VoMemFree(m_ObjectArea);
    if (m_TextureArea) VoMemFree(m_TextureArea);
    xwResetSaveSet();
    xwDeviceRelease();
    if (m_Device) m_Device->Release();
}

}  // namespace testsupport
