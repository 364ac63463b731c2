/*
 * Checks how an animation entity turns a scene, a parameter block and a frame into playback state
 * and queued sprites. Each test describes a small scene in memory, installs it, builds an entity
 * from the parameters and reads back either its frame and flags or the sprites one draw pass put
 * in the queue. The scene has to be installed before the entity is constructed, because the
 * constructor takes its frame range from it. Tests that loop over different scenes free the
 * database at the end of each case, so that the next case can install its own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim_fixture.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/anim/aet_entity.h"
#include "ui2d/sprite/spr_draw_queue.h"

using namespace testsupport;
using animtest::kSceneId;
using animtest::Sprite;
using a2d::aet::Entity;

namespace {

constexpr float kPi = 3.14159265f;

// A layer id of -1 plays the whole scene rather than one layer. Fields not set here keep the
// defaults of AetEntityParam, so a test sets just what it is about.
AetEntityParam Param(int32_t layerId = -1) {
    AetEntityParam p;
    p.sceneId = kSceneId;
    p.layerId = layerId;
    return p;
}

class AetEntityTest : public animtest::AnimTest {
protected:
    // The sprites the entity queued on layer 0 at priority 6.
    std::vector<const spr::Sprite::Entity*> Drawn(Entity* entity) {
        // Emptying the queues first keeps the sprites of an earlier pass out of the result, so a
        // test can call this repeatedly and count one pass each time.
        SprMgr_ClearQueues();
        entity->Draw();
        return Queued(0, 6);
    }
};

// A layer from 5 to 45 with markers 1 (frame 12) and 2 (frame 30) in a scene from 2 to 90.
AetSceneSpec MarkedScene() {
    AetLayerSpec layer;
    layer.startFrame = 5, layer.endFrame = 45;
    layer.markers = {{12, "IN", 1}, {30, "OUT", 2}};
    AetSceneSpec scene = animtest::OneVideoScene(layer);
    scene.startFrame = 2, scene.endFrame = 90;
    return scene;
}

TEST_F(AetEntityTest, CreationTakesTheRangeFromLayerMarkersAndFrames) {
    ASSERT_TRUE(InstallScene(MarkedScene()));
    struct Case {
        const char* name;
        int32_t sceneId, layerId, startMarker, endMarker;
        float startFrame, endFrame;
        float start, end, frame;
        bool reverse;
    };
    // End frames are exclusive in the data and inclusive in the entity: the layer's 45 gives 44
    // and the scene's 90 gives 89. Each end of the range is settled separately, by explicit frame,
    // then marker, then the layer's own bounds, with -1 meaning not given. So "frames over
    // markers" takes 20 from the frame and 30 from marker 2, and missing marker 9 falls back to 5.
    // A start above the end is swapped and played in reverse from the higher frame.
    const Case cases[] = {
        {"layer", kSceneId, 10, -1, -1, -1, -1, 5, 44, 5, false},
        {"markers", kSceneId, 10, 1, 2, -1, -1, 12, 30, 12, false},
        {"swapped markers", kSceneId, 10, 2, 1, -1, -1, 12, 30, 30, true},
        {"missing marker", kSceneId, 10, 9, 2, -1, -1, 5, 30, 5, false},
        {"explicit frames", kSceneId, 10, -1, -1, 40, 10, 10, 40, 40, true},
        {"frames over markers", kSceneId, 10, 1, 2, 20, -1, 20, 30, 20, false},
        {"whole scene", kSceneId, -1, 1, 2, -1, -1, 2, 89, 2, false},
        {"unknown layer", kSceneId, 77, -1, -1, -1, -1, 2, 89, 2, false},
        {"unknown scene", 0x70001, 10, -1, -1, -1, -1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        AetEntityParam p = Param(c.layerId);
        p.sceneId = c.sceneId;
        p.startMarker = c.startMarker, p.endMarker = c.endMarker;
        p.startFrame = c.startFrame, p.endFrame = c.endFrame;
        // All the low 16 bits are set on purpose: the constructor must not let a caller start an
        // entity paused, hidden or ended, while the loop flag has to survive.
        p.flags = 0xFFFF | kA2dLoop;
        Entity entity(p);
        EXPECT_EQ(*entity.GetStartFrame(), c.start) << c.name;
        EXPECT_EQ(*entity.GetEndFrame(), c.end) << c.name;
        EXPECT_EQ(*entity.GetFrame(), c.frame) << c.name;
        EXPECT_EQ(entity.IsReverse(), c.reverse) << c.name;
        EXPECT_FALSE(entity.IsPaused() || entity.IsHidden() || entity.IsEnded()) << c.name;  // low bits dropped
        EXPECT_TRUE(entity.IsLoop()) << c.name;
    }
}

TEST_F(AetEntityTest, UpdateWrapsStopsOrRunsPastTheEnd) {
    ASSERT_TRUE(InstallScene(MarkedScene()));
    // fifthAnswer is what Update returns on the overshooting call. It is true when the frame has
    // left the range and neither the loop nor the stop flag deals with it.
    struct Case {
        const char* name;
        uint32_t flags;
        bool reverse;
        float frameAfterFive;
        bool fifthAnswer;
        bool ended;
    };
    // Range 0..10 at 2.5 frames per update: the fifth update overshoots.
    const Case cases[] = {
        {"loop", kA2dLoop, false, 0, false, false},
        {"stop at end", kA2dStopAtEnd, false, 10, false, true},
        {"past the end", 0, false, 12.5f, true, false},
        {"reverse loop", kA2dLoop, true, 10, false, false},
        {"reverse stop", kA2dStopAtEnd, true, 0, false, true},
        {"reverse past", 0, true, -2.5f, true, false},
    };
    for (const Case& c : cases) {
        AetEntityParam p = Param(10);
        // Direction is not a flag here: passing the range as 10 to 0 makes the constructor choose
        // reverse, and the speed stays positive in both directions.
        p.startFrame = c.reverse ? 10 : 0;
        p.endFrame = c.reverse ? 0 : 10;
        p.speed = 2.5f;
        p.flags = c.flags;
        Entity entity(p);
        // Forward, these four calls reach 2.5, 5, 7.5 and 10. Landing exactly on the end does not
        // count as passing it, so all four answer false. The fifth reaches 12.5, and a loop then
        // restarts at 0 instead of carrying over the 2.5 left.
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(entity.Update()) << c.name;
        EXPECT_EQ(entity.Update(), c.fifthAnswer) << c.name;
        EXPECT_EQ(*entity.GetFrame(), c.frameAfterFive) << c.name;
        EXPECT_EQ(entity.IsEnded(), c.ended) << c.name;
        if (c.fifthAnswer) {
            EXPECT_TRUE(entity.Update()) << c.name;  // and every frame after
        }
    }
}

TEST_F(AetEntityTest, RangeCallsOrderTheRangeAndRewindClearsEnded) {
    ASSERT_TRUE(InstallScene(MarkedScene()));
    AetEntityParam p = Param(10);
    p.flags = kA2dStopAtEnd;
    // The layer's range is 5 to 44, so a single update overshoots and stops the entity at 44, the
    // frame that PlayTo starts from below.
    p.speed = 100;
    Entity entity(p);
    entity.Update();
    ASSERT_TRUE(entity.IsEnded());
    const float twenty = 20;
    entity.PlayTo(&twenty);  // from 44 down to 20
    EXPECT_TRUE(entity.IsReverse());
    EXPECT_EQ(*entity.GetStartFrame(), 20.0f);
    EXPECT_EQ(*entity.GetEndFrame(), 44.0f);
    // A new range does not clear the ended state by itself; that takes the Rewind that follows.
    EXPECT_TRUE(entity.IsEnded());
    // In reverse, rewinding goes to the upper end of the range, here 44, and the next call relies
    // on that as its starting frame.
    entity.Rewind();
    EXPECT_FALSE(entity.IsEnded());
    EXPECT_EQ(*entity.GetFrame(), 44.0f);
    entity.PlayToMarker(1);  // from 44 down to 12
    EXPECT_EQ(*entity.GetStartFrame(), 12.0f);
    EXPECT_EQ(*entity.GetEndFrame(), 44.0f);
    // The markers are given in rising order, 12 to 30, so this also turns the reverse playback
    // left by PlayToMarker back to forward.
    entity.SetRangeByMarkers(1, 2);
    EXPECT_FALSE(entity.IsReverse());
    EXPECT_EQ(*entity.GetEndFrame(), 30.0f);
    const float minus = -8;
    entity.SetStartFrame(&minus);
    entity.Rewind();
    EXPECT_EQ(*entity.GetFrame(), 0.0f);  // forward rewinds to max(start, 0)
    EXPECT_EQ(entity.FindMarker(-1), nullptr);
    ASSERT_NE(entity.FindMarker(2), nullptr);
    EXPECT_EQ(entity.FindMarker(2)->frame, 30.0f);
    EXPECT_EQ(entity.GetTimeScale(), 1.0f);
}

// Counts the stepping pass.
class StepCounter : public Entity {
public:
    using Entity::Entity;
    // Counts the call and then runs the base version, so stepping still works as in a plain
    // entity. With the scene's single layer, one Step gives one count.
    void StepLayer(const AetLayer* layer, float frame) override {
        ++steps;
        Entity::StepLayer(layer, frame);
    }
    int steps = 0;
};

TEST_F(AetEntityTest, PausedEntitiesHoldAndSkipSteppingButDrawHiddenOnesDrawNothing) {
    ASSERT_TRUE(InstallScene(animtest::OneVideoScene()));
    StepCounter entity(Param());
    // Step is separate from Update: it walks the layers without advancing the frame, which is
    // still 0 when checked below.
    entity.Step();
    EXPECT_EQ(entity.steps, 1);
    entity.SetPause(true);
    EXPECT_FALSE(entity.Update());
    entity.Step();
    EXPECT_EQ(*entity.GetFrame(), 0.0f);
    EXPECT_EQ(entity.steps, 1);
    EXPECT_TRUE(entity.GetPauseFlag());
    // Pausing stops time and stepping but not drawing, so the sprite is still queued.
    EXPECT_EQ(Drawn(&entity).size(), 1u);
    entity.SetPause(false);
    entity.SetHidden(true);
    EXPECT_TRUE(Drawn(&entity).empty());
    // A hidden entity keeps its clock running: the frame moves from 0 to 1 although nothing is
    // drawn.
    entity.Update();
    EXPECT_EQ(*entity.GetFrame(), 1.0f);
}

TEST_F(AetEntityTest, TheDrawMatrixConvertsPlacesPivotsAndRounds) {
    AetLayerSpec layer;
    layer.transform.positionX = Const(10.4f);
    layer.transform.positionY = Const(19.6f);  // rounds to 20
    layer.transform.anchorX = Const(4);
    // This half tells the rounding rules apart: rounding up gives y = 50 + 20 - 3 = 67, while
    // rounding to the even number would give 68.
    layer.transform.anchorY = Const(2.5f);  // rounds to 3
    ASSERT_TRUE(InstallScene(animtest::OneVideoScene(layer)));
    struct Case {
        const char* name;
        int32_t positionLayout;
        uint32_t flags;
        float x, y;
    };
    // The centre pivot moves the origin by half of 1920 x 1080, hence the 960 and 540 subtracted.
    const Case cases[] = {
        {"full HD", 13, 0, 100 + 10 - 4, 50 + 20 - 3},
        // (740, 360) at 1280 x 720 is (1110, 540) at 1920 x 1080.
        {"HD position", 12, 0, 1110 + 10 - 4, 540 + 20 - 3},
        {"centre pivot", 13, kA2dCentrePivot, 100 - 960 + 10 - 4, 50 - 540 + 20 - 3},
    };
    for (const Case& c : cases) {
        AetEntityParam p = Param();
        p.positionLayout = c.positionLayout;
        // For layout 12 the position is given in 1280 x 720 units and grows by 1.5 on the way out.
        // The layer's own offsets are not scaled, and the sprite is queued in layout 13 either
        // way.
        p.position = c.positionLayout == 12 ? ui2d::Vec3{740, 360, 0} : ui2d::Vec3{100, 50, 0};
        p.flags = c.flags;
        Entity entity(p);
        const auto sprites = Drawn(&entity);
        ASSERT_EQ(sprites.size(), 1u) << c.name;
        const ui2d::Mat4& m = sprites[0]->GetFields().matrix;
        EXPECT_FLOAT_EQ(m(0, 3), c.x) << c.name;
        EXPECT_FLOAT_EQ(m(1, 3), c.y) << c.name;
        EXPECT_EQ(sprites[0]->GetFields().layout, 13) << c.name;
    }
}

TEST_F(AetEntityTest, FlipsNegateScaleAndMirrorRotation) {
    AetLayerSpec layer;
    layer.transform.rotation = Const(30);
    // Quality 3 has to reach the sprite as filter 1, whatever the flip.
    layer.quality = 3;
    ASSERT_TRUE(InstallScene(animtest::OneVideoScene(layer)));
    struct Case {
        uint32_t flags;
        float m00, m10, m11;
        uint32_t spriteFlags;
    };
    const float c30 = std::cos(kPi / 6), s30 = 0.5f;
    // Flip X negates the first matrix column, so m00 and m10 both change sign and m11 stays. Flip
    // Y leaves that column alone and negates m11.
    const Case cases[] = {
        {0, c30, s30, c30, 0},
        {kA2dFlipX, -c30, -s30, c30, kSprFlipX},
        {kA2dFlipY, c30, s30, -c30, kSprFlipY},
    };
    for (const Case& c : cases) {
        AetEntityParam p = Param();
        p.flags = c.flags;
        Entity entity(p);
        const auto sprites = Drawn(&entity);
        ASSERT_EQ(sprites.size(), 1u);
        const SpriteDrawFields& f = sprites[0]->GetFields();
        EXPECT_NEAR(f.matrix(0, 0), c.m00, 1e-5) << c.flags;
        EXPECT_NEAR(f.matrix(1, 0), c.m10, 1e-5) << c.flags;
        EXPECT_NEAR(f.matrix(1, 1), c.m11, 1e-5) << c.flags;
        EXPECT_EQ(f.flags, c.spriteFlags);
        EXPECT_EQ(f.filter, 1);
    }
}

TEST_F(AetEntityTest, AParentChainAppliesBeforeTheLayerAndTheThreeDBlockMovesDepth) {
    AetSceneSpec scene = animtest::OneVideoScene();
    scene.videos.push_back(AetVideoSpec{});  // a placeholder for the parents
    AetLayerSpec grand;
    grand.id = 1, grand.source = 1;
    grand.transform.positionX = Const(1000);
    AetLayerSpec parent;
    // A parent is named by composition and layer index, not by id: {0, 0} is grand, and the
    // child's {0, 1} is this layer.
    parent.id = 2, parent.source = 1, parent.parent = {0, 0};
    parent.transform.positionX = Const(100);
    parent.transform.rotation = Const(90);
    AetLayerSpec child;
    child.id = 3, child.source = 0, child.parent = {0, 1};
    child.transform.positionX = Const(10);
    child.transform.with3D = true;
    // Depth is rounded and then negated: 5.4 becomes -5, and the anchor's 2 brings it to -7.
    // Without the 3D block these curves would not be part of the transform.
    child.transform.positionZ = Const(5.4f);
    child.transform.anchorZ = Const(2);
    scene.compositions = {{{grand, parent, child}}};
    ASSERT_TRUE(InstallScene(scene));
    // Playing layer 3 alone still applies the matrices of both parents, though they are not drawn.
    Entity entity(Param(3));
    const auto sprites = Drawn(&entity);
    ASSERT_EQ(sprites.size(), 1u);
    const ui2d::Mat4& m = sprites[0]->GetFields().matrix;
    // T(1000) T(100) Rz(90) T(10, 0, -5) T(0, 0, -2): the child's x turns into y.
    EXPECT_NEAR(m(0, 3), 1100.0f, 1e-3);
    EXPECT_NEAR(m(1, 3), 10.0f, 1e-3);
    EXPECT_NEAR(m(2, 3), -7.0f, 1e-4);
}

TEST_F(AetEntityTest, OpacityIsClampedAndCarriesTheColour) {
    struct Case {
        float curve;
        float colourA;
        uint8_t alpha;
    };
    // The curve is clamped to 0..1, with not-a-number counting as 0. The third case expects 0.125
    // * 255 = 31.875, cut to 31: three factors of one half from two inputs, so one of them enters
    // twice. A plain product of the two would give 63.
    const Case cases[] = {{1.4f, 1.0f, 255}, {-0.2f, 1.0f, 0}, {0.5f, 0.5f, 31}, {std::nanf(""), 1.0f, 0}};
    for (const Case& c : cases) {
        AetLayerSpec layer;
        layer.transform.opacity = Const(c.curve);
        ASSERT_TRUE(InstallScene(animtest::OneVideoScene(layer)));
        AetEntityParam p = Param();
        p.colour[0] = 0.5f, p.colour[3] = c.colourA;
        Entity entity(p);
        const auto sprites = Drawn(&entity);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(sprites[0]->GetFields().colour.a, c.alpha) << c.curve;
        EXPECT_EQ(sprites[0]->GetFields().colour.r, 127) << c.curve;
        a2d::FreeDatabase();
    }
}

TEST_F(AetEntityTest, SourcesFollowTheLocalFrameAndBlendTheirNeighbours) {
    struct Case {
        const char* name;
        uint8_t flags;
        float rate;
        float frame;
        std::vector<int32_t> sprites;
        std::vector<double> weights;
    };
    // The blend angle is the fraction of the source index: 0.5 * 3.2 = 1.6 lies between sources 1
    // and 2, giving 0.6001. Cosine and sine then weigh them at about 0.825 and 0.565.
    const double m1 = static_cast<double>(0.5f * 3.2f) + 0.0001 - 1.0;
    // Flag value 9 is the visible bit plus 8, which turns blending on. At rate 2, frame 3.2 gives
    // index 6, drawn between its neighbours 5 and 7; frame 3.6 gives 7, the last, which has no
    // next source.
    const Case cases[] = {
        {"plain", 1, 0.5f, 3.2f, {1}, {1.0}},
        {"blend below rate 1", 9, 0.5f, 3.2f, {1, 2}, {std::cos(m1), std::sin(m1)}},
        {"blend above rate 1", 9, 2.0f, 3.2f, {5, 0, 1}, {std::sin(0.5), std::cos(0.5), std::sin(0.5)}},
        {"last source", 9, 2.0f, 3.6f, {0, 1}, {std::sin(0.5), std::cos(0.5)}},
        // A source index far outside the sources, or none at all, draws nothing.
        {"far past the sources", 9, 3e38f, 30.0f, {}, {}},
        {"far before the sources", 1, -3e38f, 30.0f, {}, {}},
        {"rate not a number", 9, std::nanf(""), 3.2f, {}, {}},
    };
    for (const Case& c : cases) {
        AetLayerSpec layer;
        layer.flags = c.flags;
        AetSceneSpec scene = animtest::OneVideoScene(layer);
        // 3e38 * 30 overflows a float to infinity. Converting infinity or not-a-number to an
        // integer is undefined in C++, so the index has to be checked while it is still a float.
        scene.videos[0].sourceRate = c.rate;
        // Eight sources over six sprites: indexes 6 and 7 show sprites 0 and 1 again, which is why
        // the expected lists contain 0 after 5.
        scene.videos[0].sprites = {Sprite(0), Sprite(1), Sprite(2), Sprite(3), Sprite(4), Sprite(5), Sprite(0), Sprite(1)};
        ASSERT_TRUE(InstallScene(scene));
        Entity entity(Param());
        entity.SetFrame(&c.frame);
        const auto sprites = Drawn(&entity);
        ASSERT_EQ(sprites.size(), c.sprites.size()) << c.name;
        for (size_t i = 0; i < sprites.size(); ++i) {
            EXPECT_EQ(SpriteIndex(sprites[i]), c.sprites[i]) << c.name << " " << i;
            const auto alpha = static_cast<uint8_t>(static_cast<float>(c.weights[i]) * 255.0f);
            EXPECT_EQ(sprites[i]->GetFields().colour.a, alpha) << c.name << " " << i;
        }
        a2d::FreeDatabase();
    }
}

TEST_F(AetEntityTest, TheSpriteMapReplacesIdsExceptByMinusOne) {
    ASSERT_TRUE(InstallScene(animtest::OneVideoScene()));
    struct Case {
        std::map<int32_t, int32_t> map;
        int32_t index;
    };
    // Mapping an id to -1 keeps the original sprite rather than hiding it, and an entry for an id
    // the scene does not use changes nothing.
    const Case cases[] = {
        {{}, 0},
        {{{static_cast<int32_t>(Sprite(0)), static_cast<int32_t>(Sprite(4))}}, 4},
        {{{static_cast<int32_t>(Sprite(0)), -1}}, 0},
        {{{static_cast<int32_t>(Sprite(3)), static_cast<int32_t>(Sprite(5))}}, 0},
    };
    for (const Case& c : cases) {
        Entity entity(Param());
        entity.SetSpriteMap(c.map);
        const auto sprites = Drawn(&entity);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(SpriteIndex(sprites[0]), c.index);
    }
}

TEST_F(AetEntityTest, AMaskLayerHandsItsMaskToTheNextSpriteLayer) {
    struct Case {
        const char* name;
        uint8_t maskMode;
        uint8_t nextFlags;
        bool drawn;
        int32_t spriteMaskMode;
    };
    // The sprite's mask mode is the layer's plus one. A waiting mask also makes an invisible layer
    // draw, since that layer is what the mask is applied to.
    const Case cases[] = {
        {"mask mode 1", 1, 1, true, 2},
        {"mask mode 2", 2, 1, true, 3},
        {"invisible layer under a mask", 1, 0, true, 2},
        {"invisible layer without a mask", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        AetLayerSpec next;
        next.id = 1, next.source = 0, next.flags = c.nextFlags;
        next.transform.blendMode = 5;
        AetLayerSpec mask;
        mask.id = 2, mask.source = 0;
        mask.transform.maskMode = c.maskMode;
        AetSceneSpec scene = animtest::OneVideoScene();
        scene.compositions = {{{next, mask}}};  // drawn from the last: the mask first
        ASSERT_TRUE(InstallScene(scene));
        Entity entity(Param());
        const auto sprites = Drawn(&entity);
        // With mask mode 0 the second layer is an ordinary sprite and is queued itself; otherwise
        // it becomes a mask and adds no sprite of its own.
        const size_t expected = (c.drawn ? 1u : 0u) + (c.maskMode == 0 ? 1u : 0u);
        ASSERT_EQ(sprites.size(), expected) << c.name;
        if (c.maskMode != 0 && c.drawn) {
            const SpriteDrawFields& f = sprites[0]->GetFields();
            EXPECT_NE(sprites[0]->GetMask(), nullptr) << c.name;
            EXPECT_EQ(f.word, 2) << c.name;
            EXPECT_EQ(f.maskMode, c.spriteMaskMode) << c.name;
            EXPECT_EQ(f.blend, 2) << c.name;
            // Taking the mask empties the entity's slot, so it cannot be applied to a later layer
            // as well.
            EXPECT_EQ(entity.GetPendingMask(), nullptr) << c.name;
        }
        SprMgr_ClearQueues();
        a2d::FreeDatabase();
    }
}

TEST_F(AetEntityTest, AnUntakenMaskStaysWithTheEntityAndGoesWithIt) {
    AetLayerSpec mask;
    // The only layer is a mask, so no sprite layer follows to take it and it stays pending.
    mask.transform.maskMode = 1;
    ASSERT_TRUE(InstallScene(animtest::OneVideoScene(mask)));
    auto entity = std::make_unique<Entity>(Param());
    EXPECT_TRUE(Drawn(entity.get()).empty());
    EXPECT_NE(entity->GetPendingMask(), nullptr);
    EXPECT_TRUE(Drawn(entity.get()).empty());  // a second pass makes no second mask
    entity.reset();  // the leak checker sees the mask freed here
}

TEST_F(AetEntityTest, LayerPlacementReadsTheLayersMatrixAnchorSizeAndOpacity) {
    AetLayerSpec layer;
    layer.transform.positionX = Const(10);
    layer.transform.positionY = Const(20);
    // The anchor rises from 4 at frame 0 to 14 at frame 10, so the two reading times give
    // different numbers: the matrix uses 4, for 100 + 10 - 4 = 106, and the anchor point uses 14,
    // for 106 + 14 = 120.
    layer.transform.anchorX = Keys({0, 10}, {4, 14}, {1, 1});
    layer.transform.anchorY = Const(2);
    layer.transform.opacity = Const(0.5f);
    layer.offsetFrame = 10;  // the anchor is read at local frame 10, the matrix at frame 0
    ASSERT_TRUE(InstallScene(animtest::OneVideoScene(layer)));
    AetEntityParam p = Param(10);
    p.position = {100, 50, 0};
    p.colour[3] = 0.8f;
    Entity entity(p);
    AetPlacement placement{};
    // A marker value, to show that the call leaves this field alone.
    placement.unwritten = 0xABCD;
    entity.GetLayerPlacement(&placement);
    EXPECT_FLOAT_EQ(placement.matrix(0, 3), 106.0f);
    EXPECT_FLOAT_EQ(placement.matrix(1, 3), 68.0f);
    EXPECT_FLOAT_EQ(placement.anchor.x, 106.0f + 14.0f);
    EXPECT_FLOAT_EQ(placement.anchor.y, 70.0f);
    EXPECT_EQ(placement.width, 64.0f);
    EXPECT_EQ(placement.height, 32.0f);
    EXPECT_FLOAT_EQ(placement.opacity, 0.4f);
    EXPECT_EQ(placement.layout, 13);
    EXPECT_EQ(placement.unwritten, 0xABCDu);
    // An entity playing the whole scene has no single layer to report, so the structure must come
    // back unchanged.
    Entity whole(Param());
    AetPlacement untouched{};
    untouched.width = -1;
    whole.GetLayerPlacement(&untouched);
    EXPECT_EQ(untouched.width, -1.0f);
}

TEST_F(AetEntityTest, ALayoutKeepsTheFirstPointOfEachPlaceholder) {
    AetSceneSpec scene = animtest::OneVideoScene();
    AetVideoSpec placeholder;
    placeholder.colour[0] = 10, placeholder.colour[1] = 20, placeholder.colour[2] = 30;
    scene.videos.push_back(placeholder);
    AetLayerSpec a;
    a.id = 50, a.source = 1;
    a.transform.positionX = Const(1);
    // The copy keeps id 50, so a and b compete for one entry in the map, which is keyed by layer
    // id.
    AetLayerSpec b = a;
    b.transform.positionX = Const(2);
    b.transform.anchorY = Const(4);
    b.transform.opacity = Const(0.25f);
    AetLayerSpec hidden = a;
    hidden.id = 51, hidden.flags = 0;
    AetLayerSpec sprite;
    sprite.id = 52, sprite.source = 0;
    scene.compositions = {{{a, b, hidden, sprite}}};
    ASSERT_TRUE(InstallScene(scene));
    AetLayoutMap points;
    // The layout writes through this pointer while drawing, so the map has to outlive it.
    a2d::aet::Layout layout(Param(), &points);
    layout.Draw();
    // A second pass must neither add entries nor replace the stored point. The invisible layer 51
    // and the sprite layer 52 leave no entry, and nothing reaches the sprite queue.
    layout.Draw();
    EXPECT_TRUE(Queued(0, 6).empty());
    ASSERT_EQ(points.size(), 1u);
    const AetLayoutPoint& point = points.at(50);
    EXPECT_FLOAT_EQ(point.matrix(0, 3), 2.0f);  // b is visited before a
    EXPECT_FLOAT_EQ(point.anchor.x, 2.0f);
    EXPECT_FLOAT_EQ(point.anchor.y, 0.0f);  // M' (0, 4) with M' translating by -4
    EXPECT_EQ(point.colour[2], 30);
    EXPECT_FLOAT_EQ(point.opacity, 0.25f);
}

}  // namespace
