// Bank models that draw plain pixels on the GL device: the standard shader's sources set for the
// variants models compile when they are built, and banks of white-textured cubes centred on their
// origin, without the fixture cube's near-black vertex colours (texture coordinates move into their
// place, as the environment's pixel tests do). Under an unlit environment such a cube shows its
// material colour, diffuse (0.8, 0.6, 0.4).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../xw/shader/xw_shader_test_support.h"
#include "game/data_mgr.h"
#include "platform/d3d9/d3d9_types.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/shader/ka_std_shader.h"
#include "support/game/textured_model_bank.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"

namespace testsupport {

// The standard shader's sources, set while the object lives (before a bank of models loads).
class StdShaderSourcesScope {
public:
    StdShaderSourcesScope()
        : m_Vs(xwtest::ReadDataFile("shader/xwstdshader.vs")), m_Ps(xwtest::ReadDataFile("shader/xwstdshader.ps")) {
        if (Ready())
            KaSetStdShaderSources(m_Vs.data(), uint32_t(m_Vs.size()), m_Ps.data(), uint32_t(m_Ps.size()));
    }
    ~StdShaderSourcesScope() {
        if (Ready()) KaFreeStdShaderSources();
    }
    StdShaderSourcesScope(const StdShaderSourcesScope&) = delete;
    StdShaderSourcesScope& operator=(const StdShaderSourcesScope&) = delete;
    bool Ready() const { return !m_Vs.empty() && !m_Ps.empty(); }

private:
    std::string m_Vs, m_Ps;
};

// Loads `bank` with `count` plain cubes (model entries 0..count-1); objectFlags are the material
// kinds drawn (0x1 the first group only, 0x3 both).
inline void LoadPlainCubeBank(BankFolder& folder, int32_t bank, int32_t count, uint32_t objectFlags = 0x1) {
    std::vector<Bytes> list = {BankTextureEntry(0xFF)};
    for (int32_t i = 0; i < count; ++i) {
        list.push_back(BankEntry("KMDL", TextureListModel(1, objectFlags, 0.0f)));
        list.push_back(BankEntry("KTTB", TablePayload({0})));
    }
    LoadBankNow(folder, bank, {list});
    if (::testing::Test::HasFatalFailure()) return;
    for (int32_t i = 0; i < count; ++i) {
        KaObject3D* object = DataMgr_GetModel(bank, i);
        ASSERT_NE(object, nullptr) << i;
        XwObject* o = object->GetModel()->GetObject();
        XwVertexArray* a = xwObjectVertexArray(o, 0);
        uint8_t* data = a->m_Data.get();
        for (int v = 0; v < a->m_Count; ++v) std::memmove(data + v * a->m_Stride + 16, data + v * a->m_Stride + 20, 8);
        a->m_Format &= ~0x8u;
        // The fixture cube's second sub-mesh sits on node 2 with matrix index -1, the identity:
        // over an array that is not skinned it would be drawn in view space, around the eye, and
        // cover the whole target. Each rigid sub-mesh is placed by its node's palette entry.
        for (int32_t g = 0; g < o->m_MeshGroupCount; ++g) {
            XwMeshGroup& group = o->m_MeshGroups.get()[g];
            for (int32_t m = 0; m < group.m_SubMeshCount; ++m) {
                XwSubMesh& sub = group.m_SubMeshes.get()[m];
                if (sub.m_Matrix == -1 && sub.m_Node >= 0 && sub.m_Node < o->m_NodeCount)
                    sub.m_Matrix = o->m_Nodes.get()[sub.m_Node].m_PaletteIndex;
            }
        }
        // The load made device buffers of the old layout: they go before the new ones come.
        xwReleaseObjectBuffers(o);
        xwCopyObjectWithBuffers(o, o, 0);
    }
}

// The plain cube's colour under an unlit environment (white texel times the diffuse), alpha ignored.
inline bool IsPlainCubeColour(D3DCOLOR c) {
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return std::abs(r - 204) <= 4 && std::abs(g - 153) <= 4 && std::abs(b - 102) <= 4;
}

}  // namespace testsupport
