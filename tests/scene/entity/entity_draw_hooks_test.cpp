// The material hooks of the entity passes on hand-built materials: which materials the palette
// routines recolour and restore, and which ones the depth-write routine applies after switching
// depth writes on at the device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/memory/arena.h"
#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "scene/entity/entity_draw_hooks.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"

namespace {

// One material in arena memory (its colour block is a 32-bit slot) and a draw state naming it.
class EntityHookMaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        m_Page = static_cast<uint8_t*>(arena::AllocatePages(4096));
        ASSERT_NE(m_Page, nullptr);
        std::memset(m_Page, 0, 4096);
        // The three structures share one zeroed page: the material at 0, its colours at 64 and the
        // list entry at 256. Fields that are not set below therefore read as zero.
        m_Material = reinterpret_cast<XwMaterial*>(m_Page);
        m_Colors = reinterpret_cast<XwMaterialColors*>(m_Page + 64);
        m_Entry = reinterpret_cast<XwListEntry*>(m_Page + 256);
        for (float& c : m_Colors->m_Diffuse) c = 0.25f;
        m_Material->m_Colors.set(m_Colors);
        m_Entry->m_Kind = XW_MATERIAL_STANDARD;
        m_Entry->m_Item.set(reinterpret_cast<XwListItem*>(m_Material));
        m_Draw = XwDrawState{};
        m_Draw.m_MaterialEntry = m_Entry;
        m_Draw.m_PrevMaterial = -1;
        // Fixed-function draw mode: the material is applied without textures or shaders.
        m_Draw.m_DrawMode = 0x300;
    }
    void TearDown() override { arena::FreePages(m_Page); }
    // Despite the field's name, the value in m_Unused4 matters: the hooks choose by it, and the
    // same flags give different results for kinds 1, 2 and 9.
    void SetMaterial(uint32_t renderFlags, uint32_t kind) {
        m_Material->m_RenderFlags = renderFlags;
        m_Material->m_Unused4 = kind;
    }

    uint8_t* m_Page = nullptr;
    XwMaterial* m_Material = nullptr;
    XwMaterialColors* m_Colors = nullptr;
    XwListEntry* m_Entry = nullptr;
    XwDrawState m_Draw{};
};

TEST_F(EntityHookMaterialTest, PaletteRoutinesTouchOnlyMarkedKindOneMaterials) {
    struct Case {
        uint32_t flags, kind;
        bool replaced;
    };
    // The colour is replaced only when the top flag bit is set and the kind is 1. The lowest bit
    // makes no difference, as the second and third rows show.
    const Case cases[] = {
        {0x80000000u, 1, true},
        {0x80000001u, 1, true},
        {0x00000001u, 1, false},
        {0x80000000u, 2, false},
        {0x80000000u, 9, false},
    };
    for (const Case& c : cases) {
        SetMaterial(c.flags, c.kind);
        // Each case starts from 0.25 again, because a case that is not replaced leaves 0.75 in one
        // component.
        for (float& d : m_Colors->m_Diffuse) d = 0.25f;
        // Without a scene manager the palette colour is (0, 0, 0, 0).
        EXPECT_EQ(EntityPaletteHook(4)(&m_Draw), 1) << "the material is applied either way";
        EXPECT_FLOAT_EQ(m_Colors->m_Diffuse[0], c.replaced ? 0.0f : 0.25f) << c.flags << " " << c.kind;
        EXPECT_FLOAT_EQ(m_Colors->m_Diffuse[3], c.replaced ? 0.0f : 0.25f);
        // A changed component tells a skipped restore from one that writes old values back: 0.75
        // must survive here, whereas a replaced material goes from 0.25 to 0 and back to 0.25.
        if (!c.replaced) m_Colors->m_Diffuse[1] = 0.75f;
        EXPECT_EQ(EntityPaletteRestoreHook(&m_Draw), 1);
        EXPECT_FLOAT_EQ(m_Colors->m_Diffuse[0], 0.25f);
        EXPECT_FLOAT_EQ(m_Colors->m_Diffuse[1], c.replaced ? 0.25f : 0.75f) << "others are not restored";
    }
}

TEST_F(EntityHookMaterialTest, DepthWriteRoutineActsOnKindNineOnly) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    const D3DCAPS9 caps = d3d9::DefaultCaps();
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d9::CreateRecordingDevice(pp, &caps, &device), D3D_OK);
    xwResetSaveSet();
    XwDeviceInit(device, &pp, 4, 4);
    device->SetCallLogging(true);
    struct Case {
        uint32_t flags, kind;
        int32_t result;
        bool depthOn;
    };
    // Only the kind decides: 9 returns 1 with or without the top flag bit, and kinds 1 and 0
    // return 0.
    const Case cases[] = {{0, 9, 1, true}, {0x80000000u, 9, 1, true}, {0x80000000u, 1, 0, false}, {0, 0, 0, false}};
    for (const Case& c : cases) {
        SetMaterial(c.flags, c.kind);
        // The log is emptied for each case, so calls from an earlier material cannot satisfy the
        // checks.
        device->ClearCallLog();
        EXPECT_EQ(EntityDepthWriteHook(&m_Draw), c.result) << c.kind;
        bool depthOn = false;
        std::string log;
        for (const std::string& line : device->CallLog()) {
            // State 14 is D3DRS_ZWRITEENABLE and 1 switches it on. Calling rfind with position 0
            // tests whether the line starts with this text.
            depthOn = depthOn || line.rfind("SetRenderState 14 1 ", 0) == 0;
            log += line + "; ";
        }
        EXPECT_EQ(depthOn, c.depthOn) << c.kind << ": " << log;
        // For other kinds the routine must return before it touches the device, so even the depth
        // state is not set.
        if (!c.depthOn) {
            EXPECT_TRUE(device->CallLog().empty()) << "nothing applied";
        }
    }
    EXPECT_EQ(EntityReturnOneHook(&m_Draw), 1);
    xwResetSaveSet();
    // The library lets go of the device before the test drops its own reference.
    xwDeviceRelease();
    device->Release();
}

}  // namespace
