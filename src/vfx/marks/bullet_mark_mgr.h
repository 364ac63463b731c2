// The bullet-mark manager: picks a decal for a shot's hit from the surface attribute, checks that
// the surface around the hit is flat and visible, places the decal on the hit body so that it
// moves with it, and keeps the newest marks, dropping the oldest. One instance, from boot loading
// to shutdown; without it nothing is placed.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "physics/contact.h"
#include "vfx/marks/bullet_mark.h"

inline constexpr int32_t kBulletMarkTypeCount = 14;
inline constexpr uint32_t kBulletMarkBackgroundFlag = 0x10000000u;

// A mark type's four model variants and the model axis that is turned onto the surface normal.
struct BulletMarkTypeInfo {
    int32_t models[4];
    D3DXVECTOR3 axis;
};
// Null outside 0 to 13.
const BulletMarkTypeInfo* BulletMark_TypeInfo(int32_t type);

// The decal a hit leaves: type -1 for none.
struct BulletMarkChoice {
    int32_t type = -1;
    float scale = 1.0f;
    float pushOff = 0.0f;
};
// From the hit kind (0 or 1), the surface attribute, the script id of the background collision
// that owns the hit body (-1 for any other owner) and the stage and scene.
BulletMarkChoice BulletMark_Choose(int32_t kind, uint32_t attribute, int32_t backgroundId, int32_t stage,
                                   int32_t scene);

// The most marks PLAYER_BULLET_MARK_NUM_MAX may ask for: the pool holds that many instances of
// each pooled model.
inline constexpr int32_t kBulletMarkLimitMax = 256;

class BulletMarkMgr {
public:
    // Reads PLAYER_BULLET_MARK_NUM_MAX (clamped to [0, kBulletMarkLimitMax], with a warning when
    // outside) and fills the pool with that many instances per model.
    BulletMarkMgr();
    ~BulletMarkMgr();
    BulletMarkMgr(const BulletMarkMgr&) = delete;
    BulletMarkMgr& operator=(const BulletMarkMgr&) = delete;

    // The new mark, or null when the hit leaves none.
    BulletMark* AddMark(int32_t kind, const Contact& contact, float showDelay);
    void ClearList();

    int32_t GetMarkLimit() const { return m_MarkLimit; }
    const std::deque<BulletMark*>& GetMarks() const { return m_Marks; }
    // The pool's units of a model, in the order they are handed out.
    std::multimap<int32_t, std::unique_ptr<BulletMarkUnit>>& GetPool() { return m_Pool; }

private:
    // The object for the model: the pool's next instance (lent, *owns 0), else a new one (*owns 1).
    KaObject3D* TakeObject(int32_t modelIndex, int32_t* owns);

    int32_t m_MarkLimit;
    std::multimap<int32_t, std::unique_ptr<BulletMarkUnit>> m_Pool;
    std::deque<BulletMark*> m_Marks;
};

extern BulletMarkMgr* g_BulletMarkMgr;

// Creates the manager when none exists.
void BulletMarkMgr_Create();
// 0 without a manager; otherwise clears the marks, frees the pool and the manager and returns 1.
int32_t BulletMarkMgr_Destroy();
// Places one mark for a hit of kind 0 or 1; the show delay in real-time frames. 0 without a
// manager; any other result carries no meaning.
int32_t BulletMarkMgr_AddMark(int32_t kind, const Contact& contact, float showDelay);
// Whether the surface around the hit point is flat and seen from the camera: four rays from the
// eye to points 0.12 beside the hit must land within 0.36 of it on a surface turned less than 45
// degrees from the hit's.
bool BulletMarkMgr_CheckPlacement(int32_t type, const Contact& contact);
// Removes every mark; nothing in checker mode or without a manager.
void BulletMarkClearList();
inline void BulletMark_ClearList() {
    BulletMarkClearList();
}
