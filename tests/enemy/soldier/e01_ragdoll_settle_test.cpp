// The E01 death ragdoll of the sample soldiers' figure over a stage floor: built standing, every
// joint starts inside its limits, so nothing is set spinning; built where the sample falls hand
// the body over, it comes to rest on the floor soon enough for the rest log to say so before the
// soldier fades out.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "datakit/col_writer.h"
#include "datakit/xw_container_writer.h"
#include "enemy/soldier/soldier_ragdoll_rest.h"
#include "physics/contact.h"
#include "sample_data/sample_soldier_skeleton.h"
#include "support/enemy/soldier/open_soldier.h"
#include "support/enemy/soldier/soldier_scene.h"
#include "support/platform/win32/temp_dir.h"

namespace e01_ragdoll_settle_test {

using testsupport::OpenSoldier;

// The soldier fades out and is removed this many frames after its death ragdoll starts.
constexpr int kFadeFrames = 80;
constexpr int32_t kChest = 1;
constexpr int32_t kHead = 2;
constexpr int32_t kShin = 23;

int32_t AngleUnits(float degrees) {
    return static_cast<int32_t>(std::lround(degrees / 360.0f * 65536.0f));
}

std::vector<uint8_t> SoldierFigure() {
    testsupport::FigureModelOptions figure;
    figure.nodeCount = sampledata::kSoldierModelNodes;
    figure.nodes = sampledata::kSoldierSkeleton;
    figure.boundRadius = 5.5f;
    return testsupport::MakeFigureModel(figure);
}

// The sample soldier turned over by `tiltDegrees` about its x axis through its feet, standing on
// a stage floor at y = 0, a shot of `push` having hit `part` from the front.
struct FallenSoldier {
    FallenSoldier(float tiltDegrees, int32_t part, float push) {
        scene = std::make_unique<testsupport::SoldierScene>(
            ENEMY_FORM_TYPE_E01, testsupport::BehaviourSoldierMotions(), KaVector{0.0f, 0.0f, 0.0f, 1.0f},
            SceneNodeRotation{AngleUnits(tiltDegrees), 0, 0}, SoldierFigure());
        form = dynamic_cast<OpenSoldier*>(scene->form);
        {
            testsupport::CurrentDirScope cwd(dir.Path());
            floorMade = scene->world.StageFloor(COLLISION_CATEGORY_STAGE_GROUND, COLLISION_CATEGORY_STAGE_GROUND) != nullptr;
        }
        scene->Script(("SNIPE_IS_ENABLE = false ENEMY_E01_RAGDOLL_FRICTION = 0.9 "
                       "ENEMY_E01_RAGDOLL_ConstraintFactor = 1 PLAYER_BULLET_IMPULSE_TO_RAGDOLL_INIT = " +
                       std::to_string(push))
                          .c_str());
        if (form == nullptr) return;
        form->m_LastHitPart = part;
        form->m_LastShotDirection[2] = -1.0f;
    }
    // The largest speed of any body over its own sleeping threshold, linear or angular.
    float FastestShare() const {
        float share = 0.0f;
        for (const auto& [part, body] : form->m_RagdollBodies) {
            const btRigidBody* b = body->GetLibraryBody();
            share = std::max({share, b->getLinearVelocity().length() / b->getLinearSleepingThreshold(),
                              b->getAngularVelocity().length() / b->getAngularSleepingThreshold()});
        }
        return share;
    }
    testsupport::OpenSoldiers slots;
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::SoldierScene> scene;
    OpenSoldier* form = nullptr;
    bool floorMade = false;
};

TEST(E01RagdollSettle, AStandingSoldiersJointsStartInsideTheirLimits) {
    FallenSoldier soldier(0.0f, kChest, 0.0f);
    ASSERT_NE(soldier.form, nullptr);
    ASSERT_TRUE(soldier.floorMade);
    soldier.form->SetRagdoll(true);
    ASSERT_EQ(soldier.form->m_RagdollBodies.size(), 11u);
    // A joint built outside its limits snaps its bodies round at tens of radians a second.
    for (int frame = 1; frame <= 3; ++frame) {
        soldier.scene->Frame();
        EXPECT_LT(soldier.FastestShare(), 1.0f) << "frame " << frame;
    }
}

TEST(E01RagdollSettle, AFallenSoldierComesToRestOnTheFloorBeforeItFadesOut) {
    const struct {
        float tilt;
        int32_t part;
    } cases[] = {{sampledata::kSoldierFallTiltDegrees, kChest}, {-sampledata::kSoldierFallTiltDegrees, kChest},
                 {sampledata::kSoldierFallTiltDegrees, kHead}, {-sampledata::kSoldierFallTiltDegrees, kShin}};
    for (const auto& c : cases) {
        SCOPED_TRACE("tilt " + std::to_string(c.tilt) + ", part " + std::to_string(c.part));
        FallenSoldier soldier(c.tilt, c.part, 6.0f);
        ASSERT_NE(soldier.form, nullptr);
        ASSERT_TRUE(soldier.floorMade);
        soldier.form->SetRagdoll(true);
        int still = 0;
        int frame = 0;
        while (frame < kFadeFrames && still < kSoldierRagdollRestFrames) {
            soldier.scene->Frame();
            ++frame;
            still = SoldierRagdollIsStill(soldier.form->m_RagdollBodies) ? still + 1 : 0;
        }
        EXPECT_EQ(still, kSoldierRagdollRestFrames) << "still moving " << kFadeFrames << " frames after the fall";
        float height = 10.0f;
        ASSERT_TRUE(SoldierRagdollHeightOverGround(soldier.form->m_RagdollBodies, &height));
        EXPECT_LT(std::abs(height), 0.5f);
    }
}

}  // namespace e01_ragdoll_settle_test
