// Polygon collision files (".col"): the stage's polygon shape built from the file as the game
// builds it (load, weld, bounding-volume tree, internal-edge map), then rays, a sphere sweep and
// a falling sphere against it in a physics world.
#include <cmath>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <LinearMath/btTransform.h>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "datakit/col_writer.h"
#include "fuzz_memory_file.h"
#include "fuzz_target.h"
#include "physics/contact.h"
#include "physics/contact_filter.h"
#include "physics/my_triangle_mesh.h"
#include "physics/physics_queries.h"
#include "physics/physics_world.h"
#include "physics/polygons_shape.h"
#include "physics/rigid_body.h"

namespace fuzz_collision {

using testsupport::BuildColFile;
using testsupport::ColFileDesc;
using testsupport::ColGroupDesc;
using testsupport::ColTri;

// The groups a stage keeps.
constexpr uint32_t kStageMask = 0x00808000;
// All 32 bits set. Passed as a body's second category argument or as the mask of the single-body
// ray, it leaves no category out.
constexpr uint32_t kAllBodies = 0xFFFFFFFF;

std::vector<FuzzSeed> Seeds() {
    const ColTri floorA = {-10, 0, -10, 10, 0, -10, -10, 0, 10};
    const ColTri floorB = {10, 0, -10, 10, 0, 10, -10, 0, 10};
    const ColTri wall = {5, 0, -5, 5, 4, -5, 5, 0, 5};
    const ColTri ramp = {-5, 0, 0, 0, 3, 0, -5, 0, 3};
    // Three points on the x axis, so the cross product of the edges is zero and no normal can be
    // made from it.
    const ColTri sliver = {0, 0, 0, 1, 0, 0, 2, 0, 0};  // no area
    // NaN makes every ordered comparison false, so a bounds or range test has to be written with
    // that in mind to notice this corner.
    const ColTri nan = {NAN, 0, 0, 1, 0, 0, 0, 0, 1};
    // Near 1e9 neighbouring floats lie 64 apart, so one such corner stretches the bounds until the
    // unit-sized details are lost beside it.
    const ColTri far = {1e9f, 0, 0, 1, 0, 0, 0, 0, 1};

    ColFileDesc cut({{0x8000, {floorA, floorB, wall}}});
    // Keeps 48 + 36 + 52 + 30 = 166 bytes of the built file.
    cut.truncateTo = 48 + 36 + 52 + 30;
    // The first group holds one triangle but carries the number 40 beside it, and the file then
    // claims nine groups where two are written.
    ColFileDesc overclaimed({{0x00800000, {floorA}, 40}, {0x8000, {floorB}}});
    overclaimed.claimedGroupCount = 9;
    return {
        {"floor.col", FuzzBytes(BuildColFile(ColFileDesc({{0x00808000, {floorA, floorB}}})))},
        {"groups.col", FuzzBytes(BuildColFile(ColFileDesc({{0x8000, {floorA, floorB}},
                                                       {0x1, {wall}},  // not a stage group
                                                       {0x00800004, {wall, ramp, ramp}},
                                                       {0x8000, {}}})))},
        {"damaged_triangles.col", FuzzBytes(BuildColFile(ColFileDesc({{0x8000, {sliver, nan, floorA, far, floorB}}})))},
        {"cut.col", FuzzBytes(BuildColFile(cut))},
        {"overclaimed.col", FuzzBytes(BuildColFile(overclaimed))},
        {"empty.col", FuzzBytes(BuildColFile(ColFileDesc{}))},
    };
}

// Built once and reused by every input, so Run has to leave the world without bodies. The
// PhysicsWorld_ functions take no world argument and work on the one current world, which is why a
// second one is not made per input.
struct World {
    World() {
        FuzzQuietEngineOutput();
        // The timer has to exist before DropSphere writes its frame delta.
        FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
        g_CPauseMgr.Init();
        physics = new PhysicsWorld();
    }
    PhysicsWorld* physics;
    FuzzMemoryFile file{"fuzz_collision.col"};
};

// The static is constructed on the first call, not at program start, so nothing is set up before
// the first input arrives.
World& TheWorld() {
    static World world;
    return world;
}

class AcceptAll : public ContactFilter {
public:
    // Accepting each body leaves the result of a query to the geometry alone.
    bool AcceptBody(RigidBody*, uint32_t) override { return true; }
};

D3DXMATRIX At(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // D3DX matrices multiply row vectors, so the translation stands in the fourth row.
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// The first triangle's centroid of each of the first parts: places a ray certainly crosses.
std::vector<D3DXVECTOR3> PartCentroids(const MyTriangleMesh& mesh) {
    std::vector<D3DXVECTOR3> points;
    for (int32_t p = 0; p < mesh.GetPartCount() && p < 4; ++p) {
        const MeshPart& part = mesh.GetPart(p);
        // The three corner reads below need at least one whole triangle; an empty part is passed
        // over.
        if (part.triangleCount == 0 || part.indices.size() < 3) continue;
        D3DXVECTOR3 sum(0, 0, 0);
        for (int corner = 0; corner < 3; ++corner) {
            const uint32_t index = part.indices[corner];
            // The vertices are a flat array of floats, three to a vertex: index 5 reads 15, 16 and
            // 17. Each coordinate is divided before it is added, so three huge values cannot
            // overflow the sum.
            sum.x += part.vertices[index * 3] / 3.0f;
            sum.y += part.vertices[index * 3 + 1] / 3.0f;
            sum.z += part.vertices[index * 3 + 2] / 3.0f;
        }
        points.push_back(sum);
    }
    return points;
}

// Sends vertical rays through chosen points of the mesh, then a ray and a sphere along its
// diagonal. The bounds are taken with an identity transform and used as world coordinates, which
// holds because Run places the stage at the origin.
void CastAgainst(RigidBody* stage, const PolygonsShape& shape) {
    btTransform identity;
    identity.setIdentity();
    btVector3 low, high;
    shape.GetLibraryShape()->getAabb(identity, low, high);
    const D3DXVECTOR3 lo(low.x(), low.y(), low.z()), hi(high.x(), high.y(), high.z());
    const D3DXVECTOR3 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    // One unit of margin at each end: for bounds from y = 0 to 4 the ray starts at 5, is 6 long
    // and ends at -1.
    const float height = hi.y - lo.y + 2.0f;

    AcceptAll filter;
    Contact contact{};
    // Volatile, so the compiler must keep the reads of the contact. The contact is read only after
    // a query reports a hit.
    volatile uint32_t sink = 0;
    std::vector<D3DXVECTOR3> targets = PartCentroids(shape.GetMesh());
    // Added even when no part gave a centroid, so at least one vertical ray is cast.
    targets.push_back(centre);
    for (const D3DXVECTOR3& target : targets) {
        // For the two floor triangles the centre (0, 0) moves to (0.01, -0.01), which is still on
        // their shared diagonal x + z = 0, so that ray meets the seam.
        const D3DXVECTOR3 from(target.x + 0.01f, hi.y + 1.0f, target.z - 0.01f);
        const D3DXVECTOR3 down(0.0f, -height, 0.0f);
        if (PhysicsWorld_RayTest(from, down, &filter, &contact)) sink = sink + contact.firstAttribute;
        if (PhysicsWorld_RayTestBody(from, down, stage, kAllBodies, &contact)) sink = sink + contact.firstAttribute;
    }
    // Corner to corner through the whole mesh, and a sphere swept along the same diagonal.
    const D3DXVECTOR3 start(lo.x - 1.0f, hi.y + 1.0f, lo.z - 1.0f);
    // A displacement, not an end point: start plus across is (hi.x + 1, lo.y - 1, hi.z + 1).
    const D3DXVECTOR3 across(hi.x - lo.x + 2.0f, lo.y - hi.y - 2.0f, hi.z - lo.z + 2.0f);
    if (PhysicsWorld_RayTest(start, across, &filter, &contact)) sink = sink + contact.secondAttribute;
    if (PhysicsWorld_SphereSweep(start, across, 0.5f, &filter, &contact)) sink = sink + contact.firstAttribute;
    (void)sink;
}

// A sphere dropped onto the mesh's centre for a few steps: contacts with the triangles go
// through the internal-edge adjustment.
void DropSphere(const PolygonsShape& shape) {
    btTransform identity;
    identity.setIdentity();
    btVector3 low, high;
    shape.GetLibraryShape()->getAabb(identity, low, high);
    SphereShape* ball = new SphereShape(0.5f);
    // The centre is 0.4 above the top of the bounds and the radius is 0.5, so the ball already
    // reaches 0.1 below the top when the first step runs.
    RigidBody* body =
        new RigidBody(1.0f, ball, At((low.x() + high.x()) * 0.5f, high.y() + 0.4f, (low.z() + high.z()) * 0.5f));
    // Gives up the creator's reference; the body goes on using the shape.
    ball->Release();
    body->SetCollisionCategories(kAllBodies, kAllBodies);
    PhysicsWorld_AddBody(body);
    // Nothing in this target advances the frame timer, so the delta is written by hand before the
    // steps.
    FrameTimer_Get()->m_DeltaFrames = 1.0f;
    for (int step = 0; step < 3; ++step) PhysicsWorld_Get()->Step();
    AcceptAll filter;
    Contact contact{};
    PhysicsWorld_ContactTest(body, &filter, &contact);
    // The body is still in the world at this point; RemoveAllBodies in Run takes it out.
    body->Release();
}

// Stores the input as a file, builds the shape from it and, if that gave a library shape, queries
// and steps a world holding it. The shape is released on both paths.
void Run(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    if (!world.file.Store(data, size)) return;
    PolygonsShape* shape = NewPolygonsShape(world.file.Path().c_str(), kStageMask);
    if (shape->GetLibraryShape() != nullptr) {
        // Mass zero makes a body static in Bullet, so the stage stays put while the ball falls.
        RigidBody* stage = new RigidBody(0.0f, shape, At(0.0f, 0.0f, 0.0f));
        stage->SetCollisionCategories(kStageMask, kAllBodies);
        PhysicsWorld_AddBody(stage);
        CastAgainst(stage, *shape);
        DropSphere(*shape);
        // Comes before the stage is released, so the shared world starts the next input with no
        // body of this one.
        world.physics->RemoveAllBodies();
        stage->Release();
    }
    shape->Release();
}

}  // namespace fuzz_collision

VO_FUZZ_TARGET(collision)
