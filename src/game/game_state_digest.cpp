/*
 * Condenses the running game into one line of text that can be compared between runs. Collecting
 * copies scores, positions and hit points out of the managers into a plain GameDigest; formatting
 * then works on that copy alone and calls the hash for the entity list. Ids are sorted before
 * hashing and printing, so the order in which the managers list different ids does not show.
 */
#include "game/game_state_digest.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "enemy/enemy.h"
#include "enemy/enemy_mgr_services.h"
#include "game/game_mgr.h"
#include "game/mode_ctrl.h"
#include "objects/articles/article_object.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/breakables/breakable_obj.h"
#include "objects/breakables/breakable_obj_mgr.h"
#include "player/player.h"
#include "player/player_life_services.h"
#include "player/player_mgr.h"
#include "player/player_tables.h"

namespace {

// The standard 64-bit FNV-1a start value and multiplier. Changing either makes new hashes
// incomparable with recorded ones.
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
// Cannot clash with a real position, because Rounded lets through only magnitudes below 9.0e18.
constexpr int64_t kNotFinite = INT64_MIN;

// Feeds in eight bytes, lowest first. Taking them by shifts keeps the result independent of the
// machine's byte order.
void Mix(uint64_t* hash, int64_t value) {
    for (int32_t i = 0; i < 8; ++i) {
        *hash ^= static_cast<uint64_t>(value >> (8 * i)) & 0xFFu;
        *hash *= kFnvPrime;
    }
}

// Tenths of a unit; values beyond the 64-bit range or not finite map to one marker.
int64_t Rounded(float value) {
    // Widening to double first keeps the product from overflowing the float range. 12.34 becomes
    // 123, and 1.25 becomes 13 because halves round away from zero.
    const double tenths = std::round(static_cast<double>(value) * 10.0);
    // The limit lies below the largest int64_t, so the cast that follows is defined.
    if (!std::isfinite(tenths) || std::fabs(tenths) >= 9.0e18) return kNotFinite;
    return static_cast<int64_t>(tenths);
}

// The list is taken by value because it gets sorted; the digest stays as it was. Entries that
// share an id keep their collected order.
void AppendHealth(std::string* line, const char* label, std::vector<GameDigestHealth> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const GameDigestHealth& a, const GameDigestHealth& b) { return a.id < b.id; });
    *line += ' ';
    *line += label;
    for (const GameDigestHealth& entry : list) {
        char text[48];
        if (entry.gone) {
            std::snprintf(text, sizeof text, " %d:-", entry.id);
        } else if (!std::isfinite(entry.hp) || std::fabs(entry.hp) >= 1.0e9f) {
            // Finite magnitudes from 1.0e9 up share this mark, which keeps the printed number well
            // within the buffer.
            std::snprintf(text, sizeof text, " %d:nan", entry.id);
        } else {
            std::snprintf(text, sizeof text, " %d:%.1f", entry.id, static_cast<double>(entry.hp));
        }
        *line += text;
    }
}

}  // namespace

uint64_t GameDigest_HashEntities(const std::vector<GameDigestEntity>& entities) {
    struct Key {
        int32_t kind, id;
        int64_t x, y, z;
        // All five fields take part, so keys that tie are identical and their order cannot change
        // the hash. Comparing the rounded integers also gives a valid ordering, which floats
        // holding NaN would not.
        bool operator<(const Key& o) const {
            if (kind != o.kind) return kind < o.kind;
            if (id != o.id) return id < o.id;
            if (x != o.x) return x < o.x;
            if (y != o.y) return y < o.y;
            return z < o.z;
        }
    };
    std::vector<Key> keys;
    keys.reserve(entities.size());
    for (const GameDigestEntity& e : entities) keys.push_back({e.kind, e.id, Rounded(e.x), Rounded(e.y), Rounded(e.z)});
    std::sort(keys.begin(), keys.end());
    uint64_t hash = kFnvOffset;
    for (const Key& k : keys) {
        Mix(&hash, k.kind);
        Mix(&hash, k.id);
        Mix(&hash, k.x);
        Mix(&hash, k.y);
        Mix(&hash, k.z);
    }
    return hash;
}

std::string GameDigest_FormatLine(const GameDigest& digest) {
    size_t enemies = 0, articles = 0;
    // Any kind other than 0 is counted as an article.
    for (const GameDigestEntity& e : digest.entities) ++(e.kind == 0 ? enemies : articles);
    char line[256];
    const GameDigestPlayer& a = digest.players[0];
    const GameDigestPlayer& b = digest.players[1];
    std::snprintf(line, sizeof line,
                  "digest: frame %" PRIu64 " mode %d state %d p1 %d/%d/%d p2 %d/%d/%d enemies %zu articles %zu hash %016" PRIx64,
                  digest.frame, digest.mode, digest.state, a.score, a.life, a.combo, b.score, b.life, b.combo, enemies,
                  articles, GameDigest_HashEntities(digest.entities));
    // The health lists grow with the number of enemies and props, so they go onto a string instead
    // of into the fixed buffer.
    std::string text = line;
    AppendHealth(&text, "hp", digest.enemyHp);
    AppendHealth(&text, "props", digest.props);
    return text;
}

GameDigest GameDigest_Collect(uint64_t frame, int32_t gameMgrState) {
    GameDigest digest;
    digest.frame = frame;
    digest.mode = ModeCtrl_GetMode();
    digest.state = gameMgrState;
    CPlayerMgr* players = PlayerMgr_Get();
    for (int32_t p = 0; p < 2; ++p) {
        GameDigestPlayer& out = digest.players[p];
        out.score = GmMgr_GetPlayerGameScore(p);
        out.life = PlayerMgr_GetLife(p);
        // A missing player manager or player gives combo 0; score and life are asked for
        // regardless.
        const CPlayer* player = players != nullptr ? players->GetPlayer(p) : nullptr;
        out.combo = player != nullptr ? player->GetEntry(player::stat::kComboCount) : 0;
    }
    for (Enemy* enemy : EnemyMgr_CollectEnemies()) {
        if (enemy == nullptr) continue;
        KaVector at{};
        enemy->GetWorldPosition(&at);
        digest.entities.push_back({0, enemy->GetScriptId(), at.x, at.y, at.z});
        digest.enemyHp.push_back({enemy->GetScriptId(), enemy->GetHitPoints(), false});
    }
    if (g_BreakableObjMgr != nullptr) {
        for (const auto& [id, list] : g_BreakableObjMgr->GetLists()) {
            // Each living prop gets its own entry, and an id with none left gets a single gone
            // entry, so a broken prop stays visible in the line. Two props under id 101, one dead
            // and one at 50, print "101:50.0"; once both are dead it is "101:-".
            bool any = false;
            for (const BreakableObj* prop : list) {
                if (prop == nullptr || prop->IsDead()) continue;
                digest.props.push_back({id, prop->GetHp(), false});
                any = true;
            }
            if (!any) digest.props.push_back({id, 0.0f, true});
        }
    }
    if (g_ArticleObjectMgr != nullptr) {
        for (ArticleObject* article : g_ArticleObjectMgr->GetArticles()) {
            if (article == nullptr) continue;
            KaMatrix world{};
            article->GetWorldMatrix(&world);
            // Elements 12, 13 and 14 of the world matrix are its translation, the article's x, y
            // and z.
            digest.entities.push_back({1, article->GetScriptId(), world.m[12], world.m[13], world.m[14]});
        }
    }
    return digest;
}
