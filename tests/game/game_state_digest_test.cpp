/*
 * Pins down the state digest: a hash over the entities, and a text line that carries this hash
 * along with the frame, mode, state, players, entity counts and hit points. The hash tests change
 * one thing in a fixed three-entity scene and compare with another hash, so each case isolates one
 * rule. The line tests fix field order and number format.
 */
#include "game/game_state_digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Two entities of kind 0 and one of kind 1, which the line test expects as "enemies 2 articles 1".
std::vector<GameDigestEntity> Scene() {
    return {{0, 11, 1.0f, 2.0f, -12.0f}, {0, 12, -3.5f, 0.0f, -12.0f}, {1, 101, -2.0f, 0.0f, -8.0f}};
}

TEST(GameStateDigest, HashIgnoresListOrderButNotIdentityOrKind) {
    std::vector<GameDigestEntity> entities = Scene();
    const uint64_t base = GameDigest_HashEntities(entities);
    std::swap(entities[0], entities[2]);
    EXPECT_EQ(GameDigest_HashEntities(entities), base);

    std::vector<GameDigestEntity> renamed = Scene();
    renamed[1].id = 13;
    EXPECT_NE(GameDigest_HashEntities(renamed), base);

    std::vector<GameDigestEntity> other = Scene();
    // Id and position stay the same, so only the kind can change the hash.
    other[2].kind = 0;
    EXPECT_NE(GameDigest_HashEntities(other), base);

    EXPECT_NE(GameDigest_HashEntities({}), base);
    std::vector<GameDigestEntity> fewer = Scene();
    fewer.pop_back();
    EXPECT_NE(GameDigest_HashEntities(fewer), base);
}

TEST(GameStateDigest, PositionsCountToATenth) {
    const uint64_t base = GameDigest_HashEntities(Scene());
    struct Case {
        float dx;
        bool same;
    };
    // The entity starts at x 1.0: 1.0004 and 1.04 still count as 1.0, while 1.1 and 0.8 are other
    // tenths.
    for (const Case c : {Case{0.0004f, true}, Case{0.04f, true}, Case{0.1f, false}, Case{-0.2f, false}, Case{5.0f, false}}) {
        std::vector<GameDigestEntity> moved = Scene();
        moved[0].x += c.dx;
        EXPECT_EQ(GameDigest_HashEntities(moved) == base, c.same) << "dx " << c.dx;
    }
}

TEST(GameStateDigest, PositionsOutOfRangeHashAsOneMarker) {
    // The largest float is finite, but its count of tenths fits no integer type, so it shares the
    // marker with NaN and the infinities.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()};
    std::vector<GameDigestEntity> first = Scene();
    first[0].y = bad[0];
    const uint64_t marker = GameDigest_HashEntities(first);
    EXPECT_NE(marker, GameDigest_HashEntities(Scene()));
    for (float value : bad) {
        std::vector<GameDigestEntity> e = Scene();
        e[0].y = value;
        EXPECT_EQ(GameDigest_HashEntities(e), marker) << value;
    }
}

TEST(GameStateDigest, LineNamesEveryField) {
    GameDigest digest;
    digest.frame = 600;
    digest.mode = 15;
    digest.state = 4;
    digest.players[0] = {1200, 5, 3};
    digest.players[1] = {0, 0, 0};
    digest.entities = Scene();
    const std::string line = GameDigest_FormatLine(digest);
    // Sixteen hex digits and the terminator; zero padding keeps the hash at one width.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(GameDigest_HashEntities(Scene())));
    EXPECT_EQ(line, std::string("digest: frame 600 mode 15 state 4 p1 1200/5/3 p2 0/0/0 enemies 2 articles 1 hash ") +
                        hash + " hp props");
}

// Hit points by id ascending, to a tenth; a prop id with nothing left and values that are not
// numbers each read as one word, so a line splits into the same fields whatever the state.
TEST(GameStateDigest, HitPointsOfEnemiesAndPropsFollowTheHash) {
    GameDigest digest;
    digest.enemyHp = {{21, 10.0f, false}, {11, 7.5f, false}, {12, std::numeric_limits<float>::quiet_NaN(), false}};
    // Id 2 occurs twice and both values are printed, in the order given. The true flag turns id 3
    // into a dash instead of 0.0, and infinity prints as nan.
    digest.props = {{3, 0.0f, true}, {2, 100.0f, false}, {2, -4.0f, false}, {4, std::numeric_limits<float>::infinity(), false}};
    const std::string line = GameDigest_FormatLine(digest);
    const size_t at = line.find(" hp ");
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(line.substr(at), " hp 11:7.5 12:nan 21:10.0 props 2:100.0 2:-4.0 3:- 4:nan");
    EXPECT_LT(line.find(" hash "), at) << "the earlier fields stay first";
}

}  // namespace
