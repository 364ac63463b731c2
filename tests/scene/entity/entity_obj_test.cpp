// Entities on their nodes: the entity matrix, node matrices and their overrides, highlight and
// texture swaps, and the name table.
#include <gtest/gtest.h>

#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/model/ka_pose.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "support/scene/entity_fixture.h"

namespace {

// The translation sits in elements 12 to 14, and an axis-aligned scale in 0, 5 and 10. The tests
// below read those elements directly.
KaMatrix EntityTestMove(float x, float y, float z) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

class EntityObjTest : public testsupport::EntityTest {
protected:
    // The 1 hands the new object to the entity, so a test has just the entity to release.
    EntityObj* NewEntity(const char* name) { return new EntityObj(new KaObject3D(m_Model), 1, name); }
};

TEST_F(EntityObjTest, EntityMatrixFollowsAttachScaleAndNodeMoves) {
    SceneNode* root = new SceneNode(nullptr, EntityTestMove(0, 0, 0));
    SceneNode* node = new SceneNode(root, EntityTestMove(10, 0, 0));
    // The parent keeps its child alive, so the creating reference can go at once. The entity's is
    // dropped the same way after Attach, and releasing the root ends the tree.
    node->Release();
    EntityObj* entity = NewEntity("");
    node->Attach(entity);
    entity->Release();
    // Right at attach, without any node motion.
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[12], 10.0f);
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[0], 1.0f);
    // The scale at once, before the translation.
    entity->SetScale(2, 3, 4);
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[0], 2.0f);
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[5], 3.0f);
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[10], 4.0f);
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[12], 10.0f);
    // The node's transform-changed signal keeps it current.
    node->SetLocalMatrix(EntityTestMove(0, 5, 0));
    // The new move replaces the old one: x falls from 10 to 0 and y becomes 5, while the entity's
    // own scale of 2 survives the update.
    node->UpdateWorldMatrix();
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[12], 0.0f);
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[13], 5.0f);
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[0], 2.0f);
    KaMatrix parent;
    entity->GetParentMatrix(&parent);
    EXPECT_FLOAT_EQ(parent.m[12], 0.0f);
    // Detached from the node, the entity no longer listens to it.
    const size_t listeners = node->GetTransformChangedSignal().Size();
    // The node holds the sole reference, so without this one Detach would destroy the entity. It
    // is given back after the second Attach.
    entity->Grab();
    node->Detach();
    EXPECT_EQ(node->GetTransformChangedSignal().Size(), listeners - 1);
    node->SetLocalMatrix(EntityTestMove(7, 0, 0));
    node->UpdateWorldMatrix();
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[12], 0.0f);
    node->Attach(entity);
    entity->Release();
    // Attach takes the node's current position at once, including the move to 7 that the entity
    // missed while detached.
    EXPECT_FLOAT_EQ(entity->GetEntityMatrix().m[12], 7.0f);
    // Dying on its node, the entity disconnects itself.
    node->Detach();
    EXPECT_EQ(node->GetTransformChangedSignal().Size(), listeners - 1);
    root->Release();
}

TEST_F(EntityObjTest, NodeMatrixFormsAnswerIdentityOutsideTheModel) {
    EntityObj* entity = NewEntity("");
    ASSERT_EQ(entity->GetNodeCount(), 3);
    // Main builds the matrices that the form with a last argument of 1 reads. With 0 the answer
    // comes from the overrides instead.
    entity->Main();
    KaMatrix m;
    entity->GetNodeMatrix(&m, 2, 1);
    EXPECT_FLOAT_EQ(m.m[12], -2.0f);  // the cube's node 2 rests at x -2
    struct Case {
        int32_t node;
        int32_t fromPose;
    };
    // With three nodes, -1 and 3 are the nearest indexes outside on either side. The last case is
    // a valid node that has no override.
    for (const Case& c : {Case{-1, 1}, Case{3, 1}, Case{-1, 0}, Case{3, 0}, Case{1, 0}}) {
        SCOPED_TRACE(c.node * 10 + c.fromPose);
        // Starting from a move of 9 makes an output that was left unwritten fail the identity
        // check.
        KaMatrix out = EntityTestMove(9, 9, 9);
        entity->GetNodeMatrix(&out, c.node, c.fromPose);
        EXPECT_FLOAT_EQ(out.m[12], 0.0f);
        EXPECT_FLOAT_EQ(out.m[0], 1.0f);
    }
    // An override is answered by the override form until it is removed; an index outside is
    // ignored.
    const KaMatrix o = EntityTestMove(1, 2, 3);
    // Index 5 is refused before any override storage is made, which is why the overrides are still
    // null.
    entity->SetNodeMatrix(5, &o, 1);
    EXPECT_EQ(entity->GetNodeOverrides(), nullptr);
    entity->SetNodeMatrix(1, &o, 1);
    entity->GetNodeMatrix(&m, 1, 0);
    EXPECT_FLOAT_EQ(m.m[13], 2.0f);
    // Mode -1 removes the override, so the override form answers identity again and y returns from
    // 2 to 0.
    entity->SetNodeMatrix(1, &o, -1);
    entity->GetNodeMatrix(&m, 1, 0);
    EXPECT_FLOAT_EQ(m.m[13], 0.0f);
    entity->Release();
}

TEST_F(EntityObjTest, OverrideModesChangeTheBuiltNodeMatrix) {
    // Node 2 rests at (-2, 0, 0); the override moves to (4, 5, 6) and scales x by 3.
    KaMatrix o = EntityTestMove(4, 5, 6);
    o.m[0] = 3.0f;
    struct Case {
        int32_t mode;
        float x, y, z, axisX;
    };
    // Mode 0 combines both: x is 4 - 2 = 2, so the rest offset is not scaled by 3, which would
    // give -6 + 4 = -2. Mode 1 takes the whole override, mode 2 its translation alone, and mode 3
    // its scale with the rest translation. Modes 4, 6, 8 and 9 give no translation and a plain
    // axis; the others leave node 2 at rest.
    const Case cases[] = {
        {0, 2, 5, 6, 3},  {1, 4, 5, 6, 3},   {2, 4, 5, 6, 1},  {3, -2, 0, 0, 3},   {4, 0, 0, 0, 1},
        {5, -2, 0, 0, 1}, {6, 0, 0, 0, 1},   {7, -2, 0, 0, 1}, {8, 0, 0, 0, 1},    {9, 0, 0, 0, 1},
        {10, -2, 0, 0, 1}, {11, -2, 0, 0, 1}, {12, -2, 0, 0, 1}, {-1, -2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A fresh entity for each mode keeps an earlier override or built matrix from leaking into
        // the next case.
        EntityObj* entity = NewEntity("");
        entity->SetNodeMatrix(2, &o, c.mode);
        entity->Main();
        KaMatrix m;
        entity->GetNodeMatrix(&m, 2, 1);
        EXPECT_FLOAT_EQ(m.m[12], c.x);
        EXPECT_FLOAT_EQ(m.m[13], c.y);
        EXPECT_FLOAT_EQ(m.m[14], c.z);
        EXPECT_FLOAT_EQ(m.m[0], c.axisX);
        // The marks live only for the build.
        const KaNodeBinding* bindings = entity->GetObject3D()->GetDrawBlock().bindings;
        ASSERT_NE(bindings, nullptr);
        for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(bindings[n].flags & KA_BINDING_OVERRIDE, 0u);
        entity->Release();
    }
}

TEST_F(EntityObjTest, HighlightCountsRequestsAndNeverDropsBelowZero) {
    EntityObj* entity = NewEntity("");
    entity->SetHighlightColor(1, 0.5f, 0.25f, 0.5f);
    entity->AdjustHighlight(1);
    entity->AdjustHighlight(1);
    // Two requests and one withdrawal leave a count of 1, and the colour still shows while any
    // request stands.
    entity->AdjustHighlight(0);
    EXPECT_EQ(entity->GetHighlightCount(), 1);
    EXPECT_FLOAT_EQ(entity->GetHighlightColor()[0], 1.0f);
    entity->AdjustHighlight(0);
    // This withdrawal finds the count already at 0. If it went to -1, the request further down
    // would bring it to 0 instead of 1 and the highlight would stay off.
    entity->AdjustHighlight(0);
    EXPECT_EQ(entity->GetHighlightCount(), 0);
    EXPECT_FLOAT_EQ(entity->GetHighlightColor()[0], 0.0f);
    EXPECT_FLOAT_EQ(entity->GetHighlightColor()[3], 1.0f);
    entity->AdjustHighlight(1);
    EXPECT_EQ(entity->GetHighlightCount(), 1);
    entity->Release();
}

TEST_F(EntityObjTest, FirstTextureSwapMakesAPrivateList) {
    KaTextureSurface* surfaces[2] = {
        new KaTextureSurface(8, 8, KaTextureKind(KA_KIND_DYNAMIC), nullptr, 0),
        new KaTextureSurface(16, 16, KaTextureKind(KA_KIND_DYNAMIC), nullptr, 0)};
    auto* shared = new KaTexture(surfaces, 2);
    for (KaTextureSurface* surface : surfaces) surface->Release();
    ASSERT_EQ(shared->GetCount(), 2);
    // The two units must differ, or the comparisons after the swap would pass without proving
    // anything.
    ASSERT_NE(shared->GetUnit(0), shared->GetUnit(1));
    EntityObj* a = new EntityObj(new KaObject3D(m_Model, shared), 1, "");
    EntityObj* b = new EntityObj(new KaObject3D(m_Model, shared), 1, "");
    SurfaceRef ref(shared, 1);
    EXPECT_EQ(ref.owned, 1);
    a->SetTextureSurface(0, ref);
    // The reference is released before the checks, so the private list has to keep the swapped
    // unit by itself.
    ref.Release();
    EXPECT_EQ(ref.surface, nullptr);
    KaTexture* own = a->GetPrivateTextures();
    EXPECT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    // EXPECT_NE does not end the test, so this guard avoids reading through null and still lets
    // the releases at the end run.
    if (own != nullptr) {
        EXPECT_EQ(a->GetObject3D()->GetTexture(), own);
        // Unit 0 was swapped for the shared unit 1, and unit 1 was copied unchanged, so both slots
        // now match the same shared unit.
        EXPECT_EQ(own->GetUnit(0), shared->GetUnit(1));
        EXPECT_EQ(own->GetUnit(1), shared->GetUnit(1));
    }
    // The second entity on the same model keeps the shared list untouched.
    EXPECT_EQ(b->GetObject3D()->GetTexture(), shared);
    EXPECT_NE(shared->GetUnit(0), shared->GetUnit(1));
    // A later swap reuses the private list.
    SurfaceRef again(shared, 0);
    a->SetTextureSurface(1, again);
    again.Release();
    EXPECT_EQ(a->GetPrivateTextures(), own);
    a->Release();
    b->Release();
    shared->Release();
}

TEST_F(EntityObjTest, RegistryKeepsTheLaterEntityAndForgetsTheNameWhenEitherDies) {
    EXPECT_EQ(EntityObj::FindByName("walker"), nullptr);
    // An empty name is not registered, so looking it up finds nothing although this entity is
    // alive.
    EntityObj* unnamed = NewEntity("");
    EXPECT_EQ(EntityObj::FindByName(""), nullptr);
    EntityObj* first = NewEntity("walker");
    EXPECT_EQ(EntityObj::FindByName("walker"), first);
    EXPECT_EQ(EntityObj::FindByName("Walker"), nullptr);
    // The length of 7 keeps the trailing zero inside the string. The lookup must compare the full
    // length and not stop at the zero, or this would match.
    EXPECT_EQ(EntityObj::FindByName(std::string("walker\0", 7)), nullptr);
    EXPECT_EQ(first->GetName(), "walker");
    EntityObj* second = NewEntity("walker");
    EXPECT_EQ(EntityObj::FindByName("walker"), second);
    // Whichever of the two dies, the entry goes.
    first->Release();
    // The second entity is still alive here but can no longer be found, so a null answer does not
    // mean that no entity bears the name.
    EXPECT_EQ(EntityObj::FindByName("walker"), nullptr);
    second->Release();
    EXPECT_EQ(EntityObj::FindByName("walker"), nullptr);
    unnamed->Release();
}

// An entity at rest keeps the matrices it built only while nothing else would change them: each
// case disturbs it after two frames at rest, and the next frame must show what a full rebuild gives.
TEST_F(EntityObjTest, RestMatricesAreKeptOnlyWhileNothingChangesThem) {
    // Node 2's x runs from 0 to 4 over ten frames, so frame 10 puts it at 4, clearly apart from
    // its rest at -2.
    KaMotion* moveNode2 = LoadMotion(2, 10.0f, 4.0f);
    KaMatrix override = EntityTestMove(4, 5, 6);
    struct Case {
        const char* name;
        // A plain function pointer takes no captures, so the motion and the override are passed in
        // as arguments.
        void (*disturb)(EntityObj* entity, KaMotion* motion, const KaMatrix& override);
        float node2X;
    };
    // A result of -2 means the rest pose was rebuilt or kept, and 4 that the motion or override
    // took effect. Foreign matrices at 7 must be overwritten, and a motion set on the object
    // itself must not show.
    const Case cases[] = {
        {"nothing", [](EntityObj*, KaMotion*, const KaMatrix&) {}, -2.0f},
        {"matrices written by another",
         [](EntityObj* entity, KaMotion*, const KaMatrix&) {
             KaMatrix moved[3];
             for (KaMatrix& m : moved) m = EntityTestMove(7, 0, 0);
             entity->GetObject3D()->SetNodeMatrices(moved, 3);
         },
         -2.0f},
        {"motion played",
         [](EntityObj* entity, KaMotion* motion, const KaMatrix&) {
             entity->PlayMotion(motion);
             // Speed 0 holds the motion, so the Main that follows poses frame 10 itself and not a
             // later one.
             entity->SetMotionSpeed(0.0f);
             entity->SetMotionFrame(10.0f);
         },
         4.0f},
        {"override set", [](EntityObj* entity, KaMotion*, const KaMatrix& o) { entity->SetNodeMatrix(2, &o, 1); },
         4.0f},
        {"override held over a frame",
         [](EntityObj* entity, KaMotion*, const KaMatrix& o) {
             entity->SetNodeMatrix(2, &o, 1);
             // The extra frame lets the entity settle with the override in place; the next build
             // must still apply it.
             entity->Main();
         },
         4.0f},
        {"object's own motion set", [](EntityObj* entity, KaMotion* motion,
                                       const KaMatrix&) { entity->GetObject3D()->SetMotion(motion); },
         -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityObj* entity = NewEntity("");
        entity->Main();
        // The first Main builds the matrices; the second finds nothing changed, which is the state
        // the disturbance has to break.
        entity->Main();
        c.disturb(entity, moveNode2, override);
        entity->Main();
        KaMatrix m;
        entity->GetNodeMatrix(&m, 2, 1);
        EXPECT_FLOAT_EQ(m.m[12], c.node2X);
        // The entity's matrices stand: the draw does not pose the object's own motion over them.
        EXPECT_FALSE(entity->GetObject3D()->IsPoseDirty());
        entity->Release();
    }
}

TEST_F(EntityObjTest, ReplacementModelWithAnotherNodeCountRebuildsTheBuffers) {
    EntityObj* entity = NewEntity("");
    entity->Main();
    ASSERT_NE(entity->GetBlendedPose(), nullptr);
    EXPECT_EQ(entity->GetBlendedPose()->nodeCount, 3);
    // This object has no model and so no nodes. The old pose buffer is dropped at once, without
    // waiting for the next Main.
    entity->SetModel(new KaObject3D(), 1);
    EXPECT_EQ(entity->GetBlendedPose(), nullptr);
    entity->Main();  // no model: nothing built, nothing touched
    EXPECT_EQ(entity->GetBlendedPose(), nullptr);
    entity->SetModel(new KaObject3D(m_Model), 1);
    // SetModel does not build the buffers; Main makes them again for the new model's three nodes.
    entity->Main();
    ASSERT_NE(entity->GetBlendedPose(), nullptr);
    EXPECT_EQ(entity->GetBlendedPose()->nodeCount, 3);
    entity->Release();
}

}  // namespace
