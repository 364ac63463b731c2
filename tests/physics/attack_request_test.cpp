/*
 * Checks which words of an attack request each fill function writes and which it leaves as they
 * were. Each fill test starts from a request full of marker bytes, keeps a copy, runs one fill and
 * then compares written words by value and the others byte for byte with the copy. This matters
 * because the request kinds share one structure, so a caller may not rely on words its kind does
 * not set. The last test covers copying a request into its summary.
 */
#include "physics/chara/attack_request.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A request whose every byte holds a marker, so untouched words can be told apart.
AttackRequest Marked() {
    AttackRequest r;
    std::memset(&r, 0x5A, sizeof(r));
    return r;
}

// Comparing bytes avoids reading a marker pattern as a pointer or float, where it would have no
// useful meaning.
bool SameBytes(const void* a, const void* b, size_t size) {
    return std::memcmp(a, b, size) == 0;
}

// The fourth component is 9, a value expected nowhere, so it would show up if a fill copied it
// into a checked word.
const AttackRay kRay{{1, 2, 3, 9}, {4, 5, 6, 9}};

TEST(AttackRequestTest, RayFillsWriteEveryRayWord) {
    struct Case {
        const char* name;
        int32_t kind;
        float length;
        void (*fill)(AttackRequest&);
    } cases[] = {
        {"ray", ATTACK_REQUEST_RAY, 0.0f, [](AttackRequest& r) { r.InitRay(1, kRay); }},
        {"aim", ATTACK_REQUEST_AIM, 0.0f, [](AttackRequest& r) { r.InitRayKind(1, kRay, ATTACK_REQUEST_AIM); }},
        {"length", ATTACK_REQUEST_RAY_LENGTH, 300.0f, [](AttackRequest& r) { r.InitRayLength(1, kRay, 300.0f); }},
    };
    // The three ray fills share one contract: they differ in kind and length, while done and tag
    // are cleared and both pointers keep their markers.
    for (const Case& c : cases) {
        AttackRequest r = Marked();
        const AttackRequest before = r;
        c.fill(r);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.owner, 1) << c.name;
        EXPECT_EQ(r.done, 0) << c.name;
        EXPECT_EQ(r.tag, 0) << c.name;
        const float origin[3] = {1, 2, 3};
        const float direction[3] = {4, 5, 6};
        EXPECT_TRUE(SameBytes(r.origin, origin, sizeof(origin))) << c.name;
        EXPECT_TRUE(SameBytes(r.direction, direction, sizeof(direction))) << c.name;
        // The first two fills take no length and must still write 0 over the marker.
        EXPECT_FLOAT_EQ(r.length, c.length) << c.name;
        EXPECT_TRUE(SameBytes(&r.segment, &before.segment, sizeof(r.segment))) << c.name;
        EXPECT_TRUE(SameBytes(&r.point, &before.point, sizeof(r.point))) << c.name;
        float out[3];
        r.GetDirection(out);
        EXPECT_FLOAT_EQ(out[2], 6.0f);
        r.GetOrigin(out);
        EXPECT_FLOAT_EQ(out[0], 1.0f);
    }
}

TEST(AttackRequestTest, SphereFillKeepsTheWordsItDoesNotWrite) {
    AttackRequest r = Marked();
    const AttackRequest before = r;
    // Only xyz of the centre is checked. Radius and frame count are read through their getters, so
    // the test does not fix which words hold them.
    r.InitSphere(0, AttackSphere{{7, 8, 9, 1}, 2.5f}, 30, 77);
    EXPECT_EQ(r.kind, ATTACK_REQUEST_SPHERE);
    EXPECT_EQ(r.owner, 0);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(r.tag, 77);
    EXPECT_FLOAT_EQ(r.origin[0], 7.0f);
    EXPECT_FLOAT_EQ(r.origin[2], 9.0f);
    EXPECT_FLOAT_EQ(r.GetSphereRadius(), 2.5f);
    EXPECT_EQ(r.GetSphereFrames(), 30);
    // The third direction word and the length are not part of a sphere request and must still hold
    // the marker.
    EXPECT_TRUE(SameBytes(&r.direction[2], &before.direction[2], sizeof(float)));
    EXPECT_TRUE(SameBytes(&r.length, &before.length, sizeof(float)));
    EXPECT_TRUE(SameBytes(&r.segment, &before.segment, sizeof(r.segment)));
    EXPECT_TRUE(SameBytes(&r.point, &before.point, sizeof(r.point)));
}

TEST(AttackRequestTest, SegmentFillKeepsTheWordsItDoesNotWrite) {
    const AttackSegment segment{{0, 0, 0, 1}, {0, 0, 10, 1}};
    AttackRequest r = Marked();
    const AttackRequest before = r;
    r.InitSegment(2, &segment, 12, -4);
    EXPECT_EQ(r.kind, ATTACK_REQUEST_SEGMENT);
    EXPECT_EQ(r.owner, 2);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(r.tag, 0);
    // The request stores the address, not a copy, so the segment has to live as long as the
    // request is in use.
    EXPECT_EQ(r.segment, &segment);
    EXPECT_EQ(r.GetSegmentId(), 12);
    EXPECT_EQ(r.GetSegmentCallerWord(), -4);
    // The first origin word stays untouched, while the id and the caller word of -4 come back
    // through their getters.
    EXPECT_TRUE(SameBytes(&r.origin[0], &before.origin[0], sizeof(float)));
    EXPECT_TRUE(SameBytes(r.direction, before.direction, sizeof(r.direction)));
    EXPECT_TRUE(SameBytes(&r.length, &before.length, sizeof(float)));
    EXPECT_TRUE(SameBytes(&r.point, &before.point, sizeof(r.point)));
}

TEST(AttackRequestTest, SummaryCopiesTheNamedWords) {
    AttackRequest r{};
    r.InitSphere(1, AttackSphere{{7, 8, 9, 1}, 2.5f}, 30, 77);
    AttackRequestSummary summary{};
    // The 99 has to survive the copy, which shows that GetSummary leaves this word to the caller.
    summary.unused0 = 99;
    r.GetSummary(&summary);
    EXPECT_EQ(summary.owner, 1);
    EXPECT_EQ(summary.done, 0);
    EXPECT_EQ(summary.tag, 77);
    EXPECT_EQ(summary.unused0, 99);
    EXPECT_FLOAT_EQ(summary.origin[1], 8.0f);
    EXPECT_EQ(summary.kind, ATTACK_REQUEST_SPHERE);
}

}  // namespace
