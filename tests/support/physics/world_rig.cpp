/*
 * Sets up a physics world for a test, fills it with simple bodies and steps it by a chosen delta.
 * The constructor prepares the global frame timer and pause manager before it creates the world.
 * The body helpers build a shape, wrap it in a body, give the rig the body's reference and then
 * set categories and register it. Because the timer and pause state are global, rigs should not
 * overlap in time.
 */
#include "support/physics/world_rig.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "physics/polygons_shape.h"
#include "datakit/col_writer.h"

namespace testsupport {

D3DXMATRIX TranslationMatrix(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // D3DX transforms row vectors, so the translation belongs in the fourth row.
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

WorldRig::WorldRig() {
    FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
    g_CPauseMgr.Init();
    m_World = new PhysicsWorld();
}

WorldRig::~WorldRig() {
    // The world is deleted while the rig's references still keep the bodies alive; only afterwards
    // are those references dropped.
    delete m_World;
    for (RigidBody* body : m_Bodies) body->Release();
    FrameTimer_Term();
    g_CPauseMgr.Init();
}

void WorldRig::Frame(float deltaFrames) {
    // Step takes no delta, so the value must be in the global timer before the call.
    FrameTimer_Get()->m_DeltaFrames = deltaFrames;
    m_World->Step();
}

RigidBody* WorldRig::Keep(RigidBody* body) {
    m_Bodies.push_back(body);
    return body;
}

namespace {

RigidBody* RigAdd(RigidBody* body, uint32_t group, uint32_t mask, bool add) {
    // The categories are in place before the body is registered. With add false the rig still owns
    // the body, but the test has to register it.
    body->SetCollisionCategories(group, mask);
    if (add) PhysicsWorld_AddBody(body);
    return body;
}

}  // namespace

RigidBody* WorldRig::Box(float mass, float half, const D3DXVECTOR3& at, uint32_t group, uint32_t mask, bool add) {
    BoxShape* shape = new BoxShape(half, half, half);
    RigidBody* body = Keep(new RigidBody(mass, shape, TranslationMatrix(at.x, at.y, at.z)));
    // This relies on the body holding a reference of its own to the shape.
    shape->Release();
    return RigAdd(body, group, mask, add);
}

RigidBody* WorldRig::Sphere(float mass, float radius, const D3DXVECTOR3& at, uint32_t group, uint32_t mask, bool add) {
    SphereShape* shape = new SphereShape(radius);
    RigidBody* body = Keep(new RigidBody(mass, shape, TranslationMatrix(at.x, at.y, at.z)));
    shape->Release();
    return RigAdd(body, group, mask, add);
}

GhostObject* WorldRig::GhostBox(float half, const D3DXVECTOR3& at, uint32_t group, uint32_t mask) {
    BoxShape* shape = new BoxShape(half, half, half);
    auto* ghost = new GhostObject(shape, TranslationMatrix(at.x, at.y, at.z));
    shape->Release();
    Keep(ghost);
    RigAdd(ghost, group, mask, true);
    return ghost;
}

RigidBody* WorldRig::StageFloor(uint32_t firstAttribute, uint32_t secondAttribute) {
    // The triangles meet along the edge from (10, -10) to (-10, 10) in x and z: (-5, -5) lies in
    // the first and (5, 5) in the second.
    const ColTri a = {-10, 0, -10, 10, 0, -10, -10, 0, 10};
    const ColTri b = {10, 0, -10, 10, 0, 10, -10, 0, 10};
    const ColFileDesc layout = firstAttribute == secondAttribute
                                   ? ColFileDesc({{firstAttribute, {a, b}}})
                                   : ColFileDesc({{firstAttribute, {a}}, {secondAttribute, {b}}});
    // One file per test: tests run in parallel from the same folder.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = std::string("fs/collision/") + (test ? test->name() : "stage") + ".col";
    std::filesystem::create_directories("fs/collision");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(path, std::ios::binary) << BuildColFile(layout);
    PolygonsShape* shape = NewPolygonsShape(path.c_str(), 0x00808000);
    if (shape->GetLibraryShape() == nullptr) {
        // No body was made to take the shape over, so its only reference here is dropped.
        shape->Release();
        return nullptr;
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    RigidBody* stage = Keep(new RigidBody(0.0f, shape, identity));
    shape->Release();
    return RigAdd(stage, 0x00808000, 0x17000000, true);
}

}  // namespace testsupport
