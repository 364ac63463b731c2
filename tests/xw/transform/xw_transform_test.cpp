/*
 * Checks the matrices that the transform state derives from its inputs: view-projection,
 * world-view, normal matrix and bone palette, plus the defaults of the draw hooks. The state is
 * global, so the fixture sets a known projection and resets the rest before each test. Tests that
 * need a mesh build a tiny object in arena memory and pass a draw state that points into it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "framework/memory/vo_memory.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"
#include "xw/transform/xw_transform.h"

namespace {

void ExpectMatrix(const XwMatrix& a, const XwMatrix& b, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << what << " element " << i;
}

XwMatrix Perspective() {
    XwMatrix p;
    xwMatrixPerspectiveFov(&p, 8000, 1.0f, 1.0f, 100.0f);
    return p;
}

// One mesh group with one sub-mesh and one vertex array, in arena memory.
struct MiniObject {
    void* block;
    XwObject* object;
    XwSubMesh* sub;
    XwVertexArray* array;
    XwListEntry* arrays;
    uint32_t* table;

    // The records share one zeroed block at fixed offsets, so fields not set here read as zero.
    // The palette table starts at 288 and has the remaining 736 bytes, 184 words, of which the
    // bone test fills 18.
    MiniObject() {
        block = VoMemAlloc(1024);
        std::memset(block, 0, 1024);
        auto* p = static_cast<uint8_t*>(block);
        object = reinterpret_cast<XwObject*>(p);
        auto* group = reinterpret_cast<XwMeshGroup*>(p + 128);
        sub = reinterpret_cast<XwSubMesh*>(p + 160);
        arrays = reinterpret_cast<XwListEntry*>(p + 208);
        array = reinterpret_cast<XwVertexArray*>(p + 224);
        table = reinterpret_cast<uint32_t*>(p + 288);
        object->m_MeshGroupCount = 1;
        object->m_MeshGroups.set(group);
        object->m_VertexArrayCount = 1;
        object->m_VertexArrays.set(arrays);
        group->m_SubMeshCount = 1;
        group->m_SubMeshes.set(sub);
        arrays[0].m_Kind = XW_VERTEX_ARRAY_PLAIN;
        arrays[0].m_Item.set(reinterpret_cast<XwListItem*>(array));
        array->m_Palette.set(table);
    }
    // Frees the block behind the other pointers too, so a draw state made by Draw must not outlive
    // this object, and the struct must not be copied.
    ~MiniObject() { VoMemFree(block); }
    XwDrawState Draw(const XwMatrix* palette) const {
        XwDrawState d{};
        d.m_Object = object;
        d.m_VertexArrayEntry = arrays;
        d.m_Palette = palette;
        return d;
    }
};

class Transform : public ::testing::Test {
protected:
    void SetUp() override {
        m_Projection = Perspective();
        // The reset keeps the projection, so it can be set first.
        xwTransformSetProjection(&m_Projection);
        xwResetTransformState();
    }
    XwMatrix m_Projection;
};

TEST_F(Transform, IdentitySubMeshTakesTheView) {
    MiniObject mini;
    // Index -1 stands for no palette entry: the world matrix is then the identity, world-view
    // equals the view, and a null palette will do.
    mini.sub->m_Matrix = -1;
    XwMatrix view;
    xwMatrixTranslation(&view, 1, 2, -7);
    xwSetViewMatrix(&view);
    const XwDrawState draw = mini.Draw(nullptr);
    xwSetSubMeshWorld(&draw);
    XwMatrix pv;
    xwMatrixMultiply(&pv, &m_Projection, &view);
    ExpectMatrix(*xwGetWorldViewMatrix(), view, "WV");
    ExpectMatrix(*xwGetWorldViewProjectionMatrix(), pv, "WVP");
    ExpectMatrix(*xwGetViewProjectionMatrix(), pv, "VP");
}

// The view-projection product follows every change of either side, whichever is set last, and
// the same view set again keeps it.
TEST_F(Transform, ViewProjectionFollowsTheViewAndTheProjection) {
    XwMatrix viewA, viewB, other;
    xwMatrixTranslation(&viewA, 1, 2, -7);
    xwMatrixTranslation(&viewB, -3, 0, 5);
    xwMatrixScaling(&other, 2, 3, 4);
    struct Step {
        const XwMatrix* projection;  // set first when not null
        const XwMatrix* view;        // null: the identity
    };
    // Step 1 repeats the view of step 0, step 2 changes the projection under an unchanged view,
    // and step 5 does the same under the null view. A product cached by view alone would be stale
    // at steps 2 and 5.
    const Step steps[] = {{nullptr, &viewA}, {nullptr, &viewA}, {&other, &viewA}, {nullptr, &viewB},
                          {nullptr, nullptr}, {&m_Projection, nullptr}, {nullptr, &viewB}};
    XwMatrix projection = m_Projection;
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (steps[i].projection != nullptr) {
            projection = *steps[i].projection;
            xwTransformSetProjection(&projection);
        }
        xwSetViewMatrix(steps[i].view);
        XwMatrix identity;
        xwMatrixIdentity(&identity);
        XwMatrix expected;
        xwMatrixMultiply(&expected, &projection, steps[i].view != nullptr ? steps[i].view : &identity);
        ExpectMatrix(*xwGetViewProjectionMatrix(), expected, ("step " + std::to_string(i)).c_str());
    }
    // The view set after the reset equals the one set before it, so the product must still be
    // right when nothing seems to have changed.
    xwResetTransformState();
    xwSetViewMatrix(&viewB);
    XwMatrix expected;
    xwMatrixMultiply(&expected, &projection, &viewB);
    ExpectMatrix(*xwGetViewProjectionMatrix(), expected, "after a reset");
}

TEST_F(Transform, SubMeshWorldComesFromItsPaletteEntry) {
    MiniObject mini;
    mini.sub->m_Matrix = 1;
    XwMatrix palette[2];
    xwMatrixIdentity(&palette[0]);
    // The identity in entry 0 would expose a wrong index, and three different factors would expose
    // swapped axes.
    xwMatrixScaling(&palette[1], 2, 4, 8);
    xwSetViewMatrix(nullptr);
    const XwDrawState draw = mini.Draw(palette);
    xwSetSubMeshWorld(&draw);
    ExpectMatrix(*xwGetWorldMatrix(), palette[1], "W");
    // The normal matrix of a scale is its inverse.
    EXPECT_FLOAT_EQ(xwGetNormalMatrix()->m[0], 0.5f);
    EXPECT_FLOAT_EQ(xwGetNormalMatrix()->m[5], 0.25f);
    EXPECT_FLOAT_EQ(xwGetNormalMatrix()->m[10], 0.125f);
}

TEST_F(Transform, NormalMatrixIsTheInverseTransposeOrZero) {
    XwMatrix m;
    xwMatrixRotationZ(&m, 3000);
    // For a rotation alone the inverse transpose is the matrix itself; the uneven scale makes the
    // two differ.
    xwMatrixScale(&m, &m, 2, 3, 5);
    xwMatrixTranslate(&m, &m, 4, 5, 6);
    XwMatrix n;
    xwMatrixIdentity(&n);
    n.m[15] = 9.0f;
    xwNormalMatrix(&n, &m);
    // (M3^-1)^T x M3^T = I for the upper 3 x 3 (row-major reading of the memory).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += n.m[k * 4 + r] * m.m[k * 4 + c];
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
        }
    EXPECT_EQ(n.m[15], 9.0f) << "elements outside the 3 x 3 are left alone";
    XwMatrix singular;
    // A zero factor makes the determinant 0, so there is no inverse, and the nine elements must
    // come out as zero.
    xwMatrixScaling(&singular, 1, 0, 1);
    xwSetViewMatrix(nullptr);
    xwSetWorldMatrix(&singular);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(xwGetNormalMatrix()->m[i], 0.0f) << i;
}

TEST_F(Transform, BonePaletteFillsNeutralBonesAndStopsAtSixteen) {
    MiniObject mini;
    XwMatrix palette[20];
    for (int i = 0; i < 20; ++i) xwMatrixTranslation(&palette[i], float(i), 0, 0);
    // Palette entry i moves x by i and the table runs backwards, so m[12] tells which entry a bone
    // took: bone 1 reads table[1] = 18, bones 2 and 3 read 17 and 16.
    for (uint32_t i = 0; i < 18; ++i) mini.table[i] = 19 - i;
    struct Case {
        uint32_t format;
        int32_t length;
        int32_t count;
        bool identitiesUpToFour;
    } cases[] = {{0x7001, 2, 2, true}, {0x7401, 2, 2, false}, {0x7001, 18, 16, false}};
    // The first upload leaves 17 and 16 in slots 2 and 3. With length 2, format 0x7001 then
    // overwrites them with identities, while 0x7401 leaves them alone; length 18 is cut to 16
    // bones.
    for (const Case& c : cases) {
        xwResetTransformState();
        // Dirty slots 2 and 3 so the identity fill shows.
        mini.array->m_Format = 0x7401;
        mini.array->m_PaletteLength = 4;
        xwSetPaletteMatrices(palette);
        const XwDrawState draw = mini.Draw(palette);
        xwUploadBonePalette(&draw);
        mini.array->m_Format = c.format;
        mini.array->m_PaletteLength = c.length;
        xwUploadBonePalette(&draw);
        EXPECT_EQ(xwGetBoneCount(), c.count);
        EXPECT_EQ(xwGetBoneCountFloat(), float(c.count));
        EXPECT_EQ(xwGetBoneMatrices()[1].m[12], 18.0f) << "bone i is palette[table[i]]";
        EXPECT_EQ(xwGetBoneMatrices()[2].m[12], c.identitiesUpToFour ? 0.0f : 17.0f) << c.format;
        EXPECT_EQ(xwGetBoneMatrices()[3].m[12], c.identitiesUpToFour ? 0.0f : 16.0f) << c.format;
    }
}

// The result depends on the draw state: pass 2 gives 9, which shows that the state went in and the
// return value came back.
int32_t MaterialHook(XwDrawState* d) { return d->m_Pass + 7; }

TEST_F(Transform, HooksDefaultUntilInstalled) {
    XwDrawState d{};
    EXPECT_EQ(xwCallMaterialHook(&d), 1);
    EXPECT_EQ(xwCallAfterDrawHook(&d), 1);
    EXPECT_EQ(xwCallBeginHook(nullptr, nullptr, &d), 0);
    EXPECT_EQ(xwCallPassHook(nullptr, nullptr, &d), 1);
    xwSetMaterialHook(MaterialHook);
    d.m_Pass = 2;
    EXPECT_EQ(xwCallMaterialHook(&d), 9);
    xwSetMaterialHook(nullptr);
    EXPECT_EQ(xwGetMaterialHook(), nullptr);
}

}  // namespace
