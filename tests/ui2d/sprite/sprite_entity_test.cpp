/*
 * Checks how a sprite block turns into vertices and batch state. Most tests fill a SpriteParam,
 * send it through the queue and the layer step with DrawOne, and inspect the runs left in
 * m_OtherEnv; the pivot and flip tests build the entity directly and read its corners instead.
 * Runs stay in the environment until its frame is reset, so tests that draw several times call
 * ResetFrame before the next draw. Sprites that were queued are deleted by the layer step, along
 * with their mask chains, while directly created ones are deleted by the test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/screen_layout.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/texture/ka_texture.h"
#include "sprite_draw_fixture.h"
#include "ui2d/sprite/spr_draw_common.h"

namespace {

using spritetest::CountedSprite;
using ui2d::Vec3;

constexpr float kEntityTol = 1e-4f;

// The stored colour of the vertex call: A, R, G, B.
uint32_t StoredColour(ui2d::Color4 c) {
    // Each channel is widened before its shift, so an alpha of 128 or more does not run into the
    // sign bit of an int. {1, 2, 3, 4} becomes 0x04010203.
    return static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

class SpriteEntityTest : public spritetest::SpriteDrawTest {};

TEST_F(SpriteEntityTest, CornersTexCoordsAndVertexOrder) {
    TextureEntry* entry = MakeEntry(64, 32);
    ASSERT_NE(entry, nullptr);
    const struct {
        const char* name;
        float x, y, w, h;       // block sub-rectangle
        float rx, ry, rw, rh;   // resolved rectangle
    } cases[] = {
        {"whole texture", 0, 0, 0, 0, 0, 0, 64, 32},
        {"width 0 draws the whole sprite", 8, 4, 0, 8, 0, 0, 64, 32},
        {"sub-rectangle", 8, 4, 16, 8, 8, 4, 16, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's run, so that exactly one run is expected below.
        m_OtherEnv->ResetFrame();
        SpriteParam p;
        p.entry = entry;
        p.x = c.x, p.y = c.y, p.width = c.w, p.height = c.h;
        p.translation = {100, 50, 3};
        p.layout = kSprLayoutScreen;
        p.colour = {10, 20, 30, 40};
        const auto runs = DrawOne(p);
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs[0]->count, 4);
        EXPECT_EQ(runs[0]->perPrimitive, 4);
        const KaPrimStoredPCT* v = Vertices(runs[0]);
        // Corners 0, 1, 3, 2 = (0, 0), (0, h), (w, 0), (w, h); z negated.
        const float px[4] = {100, 100, 100 + c.rw, 100 + c.rw};
        const float py[4] = {50, 50 + c.rh, 50, 50 + c.rh};
        // Texture coordinates are the resolved rectangle divided by the 64 x 32 texture size. The
        // sub-rectangle case runs from 8/64 = 0.125 to 24/64 = 0.375 in u, and from 4/32 to 12/32
        // in v, which are the same two values.
        const float u[4] = {c.rx / 64, c.rx / 64, (c.rx + c.rw) / 64, (c.rx + c.rw) / 64};
        const float tv[4] = {c.ry / 32, (c.ry + c.rh) / 32, c.ry / 32, (c.ry + c.rh) / 32};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[i].x, px[i], kEntityTol) << i;
            EXPECT_NEAR(v[i].y, py[i], kEntityTol) << i;
            EXPECT_NEAR(v[i].z, -3.0f, kEntityTol) << i;
            EXPECT_NEAR(v[i].u, u[i], kEntityTol) << i;
            EXPECT_NEAR(v[i].v, tv[i], kEntityTol) << i;
            EXPECT_EQ(v[i].color, 0x280A141Eu) << i;  // A 40, R 10, G 20, B 30
        }
        // Indices 0, 5, 10 and 15 are the diagonal, so the run carries an identity matrix:
        // position is already worked into the vertices.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(runs[0]->matrix.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    }
    // Ties the helper to the literal checked above, since the mask test relies on it for its
    // expected colour.
    EXPECT_EQ(StoredColour({10, 20, 30, 40}), 0x280A141Eu);
    EXPECT_EQ(spr::VertexColourWord({10, 20, 30, 40}), 0x1E280A14u);  // B, A, R, G
}

TEST_F(SpriteEntityTest, FirstAnchorBitChoosesThePivot) {
    TextureEntry* entry = MakeEntry(16, 8);
    const struct {
        uint32_t flags;
        float px, py;
    } cases[] = {
        {kSprAnchorTopLeft, 0, 0},       {kSprAnchorMiddleLeft, 0, 4},    {kSprAnchorBottomLeft, 0, 8},
        {kSprAnchorTopCentre, 8, 0},     {kSprAnchorCentre, 8, 4},        {kSprAnchorBottomCentre, 8, 8},
        {kSprAnchorTopRight, 16, 0},     {kSprAnchorMiddleRight, 16, 4},  {kSprAnchorBottomRight, 16, 8},
        // Bits are tested in the order above, not by value.
        {kSprAnchorBottomRight | kSprAnchorTopLeft, 0, 0},
        {kSprAnchorTopCentre | kSprAnchorMiddleLeft, 0, 4},
        {kSprAnchorTopRight | kSprAnchorBottomCentre, 8, 8},
    };
    for (const auto& c : cases) {
        SpriteParam p;
        p.entry = entry;
        p.flags = c.flags;
        // A non-zero pivot, so each anchored case also shows that the anchor replaces the block's
        // own value.
        p.pivot = {3, 2, 5};
        p.layout = kSprLayoutScreen;
        // The entity is created without being queued, so no layer step will delete it and the test
        // must do so itself.
        spr::Sprite::Entity* s = SprMgr_CreateSpriteFromEntry(&p);
        // The matrix is built before the corners, which are read as already moved and rotated. For
        // kSprAnchorCentre on this 16 x 8 sprite the pivot is (8, 4), which puts corner 0 at (-8,
        // -4).
        s->BuildMatrix();
        s->BuildCorners();
        // Corner 0 is the origin moved by -pivot; any anchor also zeroes the pivot's z.
        EXPECT_NEAR(s->GetCorner(0).x, -c.px, kEntityTol) << std::hex << c.flags;
        EXPECT_NEAR(s->GetCorner(0).y, -c.py, kEntityTol) << std::hex << c.flags;
        EXPECT_EQ(s->GetCorner(0).z, 0.0f) << std::hex << c.flags;
        delete s;
    }
    SpriteParam p;
    p.entry = entry;
    p.pivot = {3, 2, 5};
    spr::Sprite::Entity* s = SprMgr_CreateSpriteFromEntry(&p);
    s->BuildMatrix();
    s->BuildCorners();
    EXPECT_NEAR(s->GetCorner(0).x, -3.0f, kEntityTol);  // no anchor: the block's pivot stays
    EXPECT_NEAR(s->GetCorner(0).z, -5.0f, kEntityTol);
    delete s;
}

TEST_F(SpriteEntityTest, FlipsMirrorAndReverseTheRotation) {
    TextureEntry* entry = MakeEntry(20, 10);
    const float r = 0.5f, c = std::cos(r), s = std::sin(r);
    const float W = 20, H = 10;
    // Each flip mirrors the corner about the origin and negates the angle. For kSprFlipX, corner 3
    // goes from (20, 0) to (-20, 0); rotating that by -r gives (-20 * c, 20 * s). With both flips
    // the two negations cancel, so corner 2 becomes (-20, -10) rotated by +r.
    const struct {
        uint32_t flags;
        int corner;
        float x, y;
    } cases[] = {
        {0, 3, W * c, W * s},                                    // (W, 0) rotated by r
        {kSprFlipX, 3, -W * c, W * s},                           // mirrored in x, rotated by -r
        {kSprFlipY, 1, -H * s, -H * c},                          // (0, H) mirrored in y, rotated by -r
        {kSprFlipX | kSprFlipY, 2, -W * c + H * s, -W * s - H * c},  // both: rotation back to r
    };
    for (const auto& k : cases) {
        SpriteParam p;
        p.entry = entry;
        p.flags = k.flags;
        p.rotation = {0, 0, r};
        spr::Sprite::Entity* e = SprMgr_CreateSpriteFromEntry(&p);
        e->BuildMatrix();
        e->BuildCorners();
        EXPECT_NEAR(e->GetCorner(k.corner).x, k.x, kEntityTol) << std::hex << k.flags;
        EXPECT_NEAR(e->GetCorner(k.corner).y, k.y, kEntityTol) << std::hex << k.flags;
        delete e;
    }
}

TEST_F(SpriteEntityTest, LayoutConvertsTranslationAndScale) {
    // Replaces the layout 13 chosen in SetUp, so that the sprite's layout and the current one
    // differ and a conversion takes place.
    SetScreenLayouts(12, 12);  // 1280 x 720: two thirds of layout 13
    TextureEntry* entry = MakeEntry(30, 15);
    SpriteParam p;
    p.entry = entry;
    // 300 to the right of the centre of a 1920 x 1080 layout, at its mid height.
    p.translation = {960 + 300, 540, 6};
    p.layout = 13;
    const auto runs = DrawOne(p);
    ASSERT_EQ(runs.size(), 1u);
    const KaPrimStoredPCT* v = Vertices(runs[0]);
    EXPECT_NEAR(v[0].x, 840.0f, kEntityTol);  // 640 + 300 * 2/3
    EXPECT_NEAR(v[0].y, 360.0f, kEntityTol);
    EXPECT_NEAR(v[0].z, -4.0f, kEntityTol);   // z scaled by the y factor, then negated
    // The size shrinks with the position: 30 x 15 becomes 20 x 10.
    EXPECT_NEAR(v[3].x, 840.0f + 20.0f, kEntityTol);
    EXPECT_NEAR(v[3].y, 360.0f + 10.0f, kEntityTol);

    m_OtherEnv->ResetFrame();
    p.layout = kSprLayoutScreen;  // screen coordinates stay
    const auto screen = DrawOne(p);
    ASSERT_EQ(screen.size(), 1u);
    // Neither the position 1260 nor the width 30 is scaled, although the current layout is still
    // 12.
    EXPECT_NEAR(Vertices(screen[0])[3].x, 1260.0f + 30.0f, kEntityTol);
}

TEST_F(SpriteEntityTest, DisplaySizeOverridesCornersButNotThePivot) {
    TextureEntry* entry = MakeEntry(16, 8);
    // The display size is set on the shared cache entry and not in the block, so it affects later
    // draws of this entry too.
    entry->displayWidth = 40;
    entry->displayHeight = 20;
    SpriteParam p;
    p.entry = entry;
    p.flags = kSprAnchorCentre;
    p.layout = kSprLayoutScreen;
    const auto runs = DrawOne(p);
    ASSERT_EQ(runs.size(), 1u);
    const KaPrimStoredPCT* v = Vertices(runs[0]);
    // Pivot (8, 4) from the 16 x 8 rectangle; corners span 40 x 20.
    EXPECT_NEAR(v[0].x, -8.0f, kEntityTol);
    EXPECT_NEAR(v[0].y, -4.0f, kEntityTol);
    EXPECT_NEAR(v[3].x, 32.0f, kEntityTol);
    EXPECT_NEAR(v[3].y, 16.0f, kEntityTol);
    // Texture coordinates follow the enlarged corners but are still divided by the 16 x 8 texture,
    // giving 2.5 in both directions. The image is therefore not stretched to fit the display size.
    EXPECT_NEAR(v[3].u, 40.0f / 16, kEntityTol);
    EXPECT_NEAR(v[3].v, 20.0f / 8, kEntityTol);

    // One size of 0 ends the override.
    entry->displayHeight = 0;
    m_OtherEnv->ResetFrame();
    const auto plain = DrawOne(p);
    ASSERT_EQ(plain.size(), 1u);
    // Back to the 16-pixel width: 16 minus the pivot's 8. The display width of 40 is still set but
    // has no effect alone.
    EXPECT_NEAR(Vertices(plain[0])[3].x, 8.0f, kEntityTol);
}

TEST_F(SpriteEntityTest, OverrideImageIsBoundInsteadOfTheTexture) {
    TextureEntry* entry = MakeEntry(16, 16);
    TextureEntry* other = MakeEntry(8, 8);
    SpriteParam p;
    p.entry = entry;
    auto runs = DrawOne(p);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->state.texture, entry->texture->GetUnit(0));

    // The replacement takes both the texture pointer and the overridden flag. The other texture is
    // deliberately of another size, so the check on u below can tell which size was used: 16/16 =
    // 1, whereas the 8-pixel texture would give 2.
    entry->overrideTexture = other->texture;
    entry->overridden = 1;
    m_OtherEnv->ResetFrame();
    runs = DrawOne(p);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->state.texture, other->texture->GetUnit(0));
    // Coordinates still come from the entry's own size.
    EXPECT_NEAR(Vertices(runs[0])[3].u, 1.0f, kEntityTol);
}

TEST_F(SpriteEntityTest, FilterWordsAndBlendNumbersMapToTheBatch) {
    TextureEntry* entry = MakeEntry(4, 4);
    // Blend numbers 2, 3 and 4 map to modes 4, 6 and 7; the others tried here, including -1 and 5,
    // give mode 3. Filter 0 maps to attribute 2 and filter 1 to 3, while 7 and -2 leave the
    // default in place.
    const struct {
        int32_t blend, filter;
        int32_t mode, attrib;
    } cases[] = {
        {0, 0, 3, 2}, {2, 1, 4, 3}, {3, 1, 6, 3}, {4, 0, 7, 2}, {5, 1, 3, 3}, {-1, 1, 3, 3},
        {1, 7, 3, -1},  // -1: no filter of its own, the batch default (the block's filter)
        {1, -2, 3, -1},
    };
    for (const auto& c : cases) {
        m_OtherEnv->ResetFrame();
        // Read after the reset and before the draw, so it is the value the frame starts with and
        // not one left by the sprite.
        const int32_t blockFilter = m_OtherEnv->GetAttr()->GetTexFilter();
        SpriteParam p;
        p.entry = entry;
        p.blend = c.blend;
        p.filter = c.filter;
        const auto runs = DrawOne(p);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0]->state.blendMode, c.mode) << c.blend;
        EXPECT_EQ(runs[0]->state.texAttrib, c.attrib == -1 ? blockFilter : c.attrib) << c.filter;
        // Address mode, program and translucency are the same in each case, whatever the blend and
        // filter numbers.
        EXPECT_EQ(runs[0]->state.texAddress, 3);
        EXPECT_EQ(runs[0]->state.program, 1);
        EXPECT_EQ(runs[0]->state.translucent, 1);
    }
}

TEST_F(SpriteEntityTest, AFilterWordStaysWithItsSpriteInTheQueueAndTheFrame) {
    TextureEntry* entry = MakeEntry(4, 4);
    m_OtherEnv->ResetFrame();
    const int32_t blockFilter = m_OtherEnv->GetAttr()->GetTexFilter();
    // Filter 1 maps to attribute 3. If the default were 3 as well, a filter leaking from one
    // sprite to the next could not be noticed.
    ASSERT_NE(blockFilter, 3);
    SpriteParam filtered;
    filtered.entry = entry;
    filtered.filter = 1;
    SpriteParam plain = filtered;
    plain.filter = 7;  // sets no filter of its own
    // The second argument picks the bucket within the layer. Bucket 0 is drawn before bucket 1, so
    // the filtered sprite comes first and has the chance to affect the plain one.
    SprMgr_DrawSpriteFromEntry(&filtered, 0, 0, 0);
    SprMgr_DrawSpriteFromEntry(&plain, 1, 0, 0);
    SprMgr_DrawLayer(0);
    const auto runs = Runs(m_OtherEnv);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->state.texAttrib, 3);
    EXPECT_EQ(runs[1]->state.texAttrib, blockFilter) << "the default, not the sprite before";
    // Nor does the filter become the next frame's default.
    m_OtherEnv->ResetFrame();
    EXPECT_EQ(m_OtherEnv->GetAttr()->GetTexFilter(), blockFilter);
    // Only the plain sprite is drawn this time, so a filter kept from the last frame would show up
    // here.
    const auto next = DrawOne(plain);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]->state.texAttrib, blockFilter);
}

TEST_F(SpriteEntityTest, MaskChainDrawsTheLastMemberWithTheFirstsCoordinates) {
    TextureEntry* carrierEntry = MakeEntry(32, 32);
    TextureEntry* maskEntry = MakeEntry(16, 16);
    int32_t deleted = 0;
    SpriteDrawFields maskFields;
    maskFields.translation = {0, 0, 0};
    maskFields.colour = {1, 2, 3, 4};
    maskFields.blend = 2;
    // Ownership passes to the carrier through p.mask, so the test must not delete the mask. The
    // counter is written by the destructor and has to outlive the draw.
    auto* mask = new CountedSprite(&deleted, maskEntry, {0, 0, 16, 16}, maskFields);
    SpriteParam p;
    p.entry = carrierEntry;
    p.translation = {10, 0, 0};
    p.mask = mask;
    const auto runs = DrawOne(p);
    EXPECT_EQ(deleted, 1);  // deleted with its carrier
    ASSERT_EQ(runs.size(), 1u);
    const KaPrimStoredPCT* v = Vertices(runs[0]);
    // The mask's corners and colour, its blend and texture (bound last).
    EXPECT_NEAR(v[3].x, 16.0f, kEntityTol);
    EXPECT_NEAR(v[0].x, 0.0f, kEntityTol);
    EXPECT_EQ(v[0].color, StoredColour({1, 2, 3, 4}));
    EXPECT_EQ(runs[0]->state.blendMode, 4);
    EXPECT_EQ(runs[0]->state.texture, maskEntry->texture->GetUnit(0));
    // The carrier's texture coordinates: the mask's corners seen from the carrier, moved by -10.
    EXPECT_NEAR(v[0].u, -10.0f / 32, kEntityTol);
    EXPECT_NEAR(v[3].u, 6.0f / 32, kEntityTol);
    EXPECT_NEAR(v[1].v, 16.0f / 32, kEntityTol);
}

TEST_F(SpriteEntityTest, ChainsStopAtEightMembersAndAllAreDeleted) {
    int32_t deleted = 0;
    std::vector<TextureEntry*> entries;
    // Each entry has its own width, 4 + i, so the drawn corners reveal which member they came
    // from.
    for (int i = 0; i < 10; ++i) entries.push_back(MakeEntry(4 + i, 4));
    // Carrier plus nine masks; member i sits at x = i.
    spr::Sprite::Entity* next = nullptr;
    // Built from the tail forwards, because each sprite needs its successor when it is
    // constructed. After the loop, next is member 1, the first mask behind the carrier.
    for (int i = 9; i >= 1; --i) {
        SpriteDrawFields f;
        f.translation = {static_cast<float>(i), 0, 0};
        f.mask = next;
        next = new CountedSprite(&deleted, entries[i], {0, 0, static_cast<float>(4 + i), 4}, f);
    }
    SpriteParam p;
    p.entry = entries[0];
    p.mask = next;
    const auto runs = DrawOne(p);
    ASSERT_EQ(runs.size(), 1u);
    // Member 7 (the eighth) is the last: its texture and corners.
    EXPECT_EQ(runs[0]->state.texture, entries[7]->texture->GetUnit(0));
    EXPECT_NEAR(Vertices(runs[0])[0].x, 7.0f, kEntityTol);
    // Member 7 starts at x = 7 and is 4 + 7 = 11 wide, so its right edge is at 18.
    EXPECT_NEAR(Vertices(runs[0])[3].x, 7.0f + 11.0f, kEntityTol);
    // Members 8 and 9 lie past the drawing limit yet are deleted too. The carrier is not a
    // CountedSprite, hence nine and not ten.
    EXPECT_EQ(deleted, 9);
}

TEST_F(SpriteEntityTest, AlphaZeroDrawsNothingButIsDeleted) {
    TextureEntry* entry = MakeEntry(4, 4);
    int32_t deleted = 0;
    SpriteParam p;
    p.entry = entry;
    p.colour = {255, 255, 255, 0};
    // The mask serves as a witness: its counter shows that the invisible carrier was deleted with
    // its chain, not merely skipped.
    p.mask = new CountedSprite(&deleted, entry, {0, 0, 4, 4}, SpriteDrawFields{});
    EXPECT_TRUE(DrawOne(p).empty());
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(SprMgr_GetBucket(0, 0)->empty());

    // A block without an entry is queued, draws nothing and goes too.
    SpriteParam none;
    SprMgr_DrawSpriteFromEntry(&none, 4, 0, 0);
    // Checked before the layer step, to show that the block really reached bucket 4 and that the
    // empty bucket below results from drawing the layer.
    EXPECT_EQ(SprMgr_GetBucket(0, 4)->size(), 1u);
    SprMgr_DrawLayer(0);
    EXPECT_TRUE(Runs(m_OtherEnv).empty());
    EXPECT_TRUE(SprMgr_GetBucket(0, 4)->empty());
}

}  // namespace
