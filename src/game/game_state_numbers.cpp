/*
 * Scans the running game's numbers for NaN and infinity and reports the first one found with a
 * total count. One FiniteCheck passes through the player, entity, and camera and sound checks in
 * turn, so their order decides which value is named. The scan goes on after the first hit because
 * the count covers the whole pass. The per-frame function keeps the last name between calls and
 * logs only when a different value is named.
 */
#include "game/game_state_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "enemy/enemy.h"
#include "enemy/enemy_mgr_services.h"
#include "framework/base/vo_debug.h"
#include "game/game_mgr_services.h"
#include "objects/articles/article_object.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/breakables/breakable_obj.h"
#include "objects/breakables/breakable_obj_mgr.h"
#include "player/player.h"
#include "player/player_mgr.h"
#include "scene/camera/camera_script.h"
#include "sound/sound_mgr.h"

namespace {

// Remembers the first bad value and counts the others. The vector and matrix forms hand their bad
// components to Value, so naming and counting happen in one place.
class FiniteCheck {
public:
    // `owner` and `index` name the entity ("player", 1), or index -1 for none.
    void Value(const char* owner, int32_t index, const char* what, float value) {
        if (std::isfinite(value)) return;
        // The count rises for every bad value, but only the first gets past this line. With three
        // bad values, name and value belong to the first and the count ends at 3.
        if (m_Found.count++ != 0) return;
        char name[160];
        // Index 1 gives "player 1 combo timer"; index -1 leaves the number out, as in "camera
        // motion speed".
        if (index >= 0)
            std::snprintf(name, sizeof name, "%s %d %s", owner, index, what);
        else
            std::snprintf(name, sizeof name, "%s %s", owner, what);
        m_Found.name = name;
        m_Found.value = value;
    }
    // The size must not exceed 4, the number of axis names, and values must hold at least that
    // many floats.
    void Vector(const char* owner, int32_t index, const char* what, const float* values, int32_t size) {
        static const char* const kAxes[] = {"x", "y", "z", "w"};
        char name[96];
        for (int32_t i = 0; i < size; ++i) {
            // The label is built only for a bad component, so the usual case costs no formatting.
            // A bad values[1] of "aim direction" becomes "aim direction y".
            if (std::isfinite(values[i])) continue;
            std::snprintf(name, sizeof name, "%s %s", what, kAxes[i]);
            Value(owner, index, name, values[i]);
        }
    }
    // Counts each bad element on its own, so one broken matrix can add up to 16 to the count.
    void Matrix(const char* owner, int32_t index, const KaMatrix& matrix) {
        char name[32];
        for (int32_t i = 0; i < 16; ++i) {
            if (std::isfinite(matrix.m[i])) continue;
            std::snprintf(name, sizeof name, "world matrix [%d]", i);
            Value(owner, index, name, matrix.m[i]);
        }
    }
    GameNumberNotFinite Found() const { return m_Found; }

private:
    GameNumberNotFinite m_Found;
};

void CheckPlayers(FiniteCheck* check) {
    CPlayerMgr* players = PlayerMgr_Get();
    if (players == nullptr) return;
    for (int32_t p = 0; p < 2; ++p) {
        const CPlayer* player = players->GetPlayer(p);
        if (player == nullptr) continue;
        // Slots count from 0 but the names from 1, so slot 0 is reported as "player 1".
        const int32_t number = p + 1;
        check->Value("player", number, "combo timer", player->GetComboTimer());
        check->Value("player", number, "power-up time", player->GetPowerUpTime());
        check->Value("player", number, "damage reduction", player->GetDamageReduction());
        check->Value("player", number, "entry invincibility", player->GetEntryInvincibility());
        check->Value("player", number, "continue countdown", player->GetContinueCountdown());
        check->Value("player", number, "fire offset x", player->GetFireOffsetX());
        check->Value("player", number, "fire offset y", player->GetFireOffsetY());
        check->Value("player", number, "shot frame timer", player->GetShotFrameTimer());
        check->Value("player", number, "lock cooldown", player->GetLockCooldown());
        check->Value("player", number, "gun sound cooldown", player->GetGunSoundCooldown());
        check->Vector("player", number, "ray start", player->GetRayStart(), 4);
        check->Vector("player", number, "aim direction", player->GetAimDirection(), 4);
        check->Vector("player", number, "raw direction", player->GetRawDirection(), 4);
        check->Vector("player", number, "view direction", player->GetViewDirection(), 4);
        check->Vector("player", number, "view direction with offset", player->GetViewDirectionWithOffset(),
                      4);
        check->Vector("player", number, "muzzle point", player->GetMuzzlePoint(), 4);
    }
}

void CheckEntities(FiniteCheck* check) {
    const std::vector<Enemy*> enemies = EnemyMgr_CollectEnemies();
    // World matrices are prefetched one batch at a time, just before that batch is read.
    for (size_t first = 0; first < enemies.size(); first += Enemy::kPrefetchBatch) {
        // The last batch shrinks to what remains, so the prefetch does not run past the vector. If
        // the batch size were 8, 20 enemies would go as 8, 8 and 4.
        const size_t count = std::min(Enemy::kPrefetchBatch, enemies.size() - first);
        Enemy::PrefetchWorldMatrices(enemies.data() + first, count);
        for (size_t i = first; i < first + count; ++i) {
            const Enemy* enemy = enemies[i];
            // Null pointers are skipped only here; the range given to the prefetch is not
            // filtered.
            if (enemy == nullptr) continue;
            KaMatrix world{};
            enemy->GetWorldMatrix(&world);
            const int32_t id = enemy->GetScriptId();
            check->Matrix("enemy", id, world);
            check->Value("enemy", id, "hp", enemy->GetHitPoints());
            check->Value("enemy", id, "max hp", enemy->GetMaxHitPoints());
        }
    }
    // The article and prop managers may be absent, in which case their part of the scan is left
    // out.
    if (g_ArticleObjectMgr != nullptr) {
        for (ArticleObject* article : g_ArticleObjectMgr->GetArticles()) {
            if (article == nullptr) continue;
            KaMatrix world{};
            article->GetWorldMatrix(&world);
            check->Matrix("article", article->GetScriptId(), world);
        }
    }
    if (g_BreakableObjMgr != nullptr) {
        for (const auto& [id, list] : g_BreakableObjMgr->GetLists()) {
            for (const BreakableObj* prop : list) {
                // Dead props are passed over, as in the digest, so numbers left in them are not
                // reported.
                if (prop == nullptr || prop->IsDead()) continue;
                D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
                prop->GetPosition(&at);
                // Vector takes a float pointer and a length, so the coordinates are copied into an
                // array; length 3 uses the names x to z.
                const float position[3] = {at.x, at.y, at.z};
                check->Vector("prop", id, "position", position, 3);
                check->Value("prop", id, "hp", prop->GetHp());
                check->Value("prop", id, "max hp", prop->GetMaxHp());
            }
        }
    }
}

void CheckCameraAndSound(FiniteCheck* check) {
    const float position[3] = {Camera_GetCameraPosX(), Camera_GetCameraPosY(), Camera_GetCameraPosZ()};
    const float target[3] = {Camera_GetCameraTgtX(), Camera_GetCameraTgtY(), Camera_GetCameraTgtZ()};
    check->Vector("camera", -1, "position", position, 3);
    check->Vector("camera", -1, "target", target, 3);
    check->Value("camera", -1, "motion frame", Camera_GetMotionFrame());
    check->Value("camera", -1, "motion speed", Camera_GetMotionSpeed());
    check->Value("game", -1, "speed", GmMgr_GetGameSpeed());
    // Each volume supplies its own index and name, so index 3 is reported as "sound 3" followed by
    // that name.
    SoundMgr_ForEachVolume(
        [check](const SoundMgrVolume& volume) { check->Value("sound", volume.index, volume.name, volume.value); });
}

}  // namespace

// The order of the calls is the order of naming. If a player's timer and the camera position are
// both bad, the timer is named and both are counted.
GameNumberNotFinite GameStateNumbers_FindNotFinite() {
    FiniteCheck check;
    CheckPlayers(&check);
    CheckEntities(&check);
    CheckCameraAndSound(&check);
    return check.Found();
}

std::string GameStateNumbers_FormatLine(const GameNumberNotFinite& found) {
    char line[256];
    // A name too long for the buffer is cut off, not written past its end.
    std::snprintf(line, sizeof line, "state: not finite: %s %g (%d values)", found.name.c_str(),
                  static_cast<double>(found.value), found.count);
    return line;
}

void GameStateNumbers_Frame() {
    // Starts empty, like the name in a result without bad values, so a game that begins with
    // finite numbers logs nothing.
    static std::string s_LastNamed;
    const GameNumberNotFinite found = GameStateNumbers_FindNotFinite();
    // Only the name is compared. A new value or a higher count under the same name is not logged
    // again.
    if (found.name == s_LastNamed) return;
    // Stored even when nothing was found, so a fault that clears and later returns is logged
    // again.
    s_LastNamed = found.name;
    if (found.count != 0) VoPrintf("%s\n", GameStateNumbers_FormatLine(found).c_str());
}
