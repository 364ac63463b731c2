/*
 * Gathers fragments in a list and later spends the whole list in one pass: a push nudges the
 * entries within a radius, then releases and forgets every entry, hit or not. Each entry carries
 * one reference taken in Register, and whichever of PushFragments and ReleaseAll runs next gives
 * it back. The forwarding functions at the end reach the manager through g_FragmentMgr, which the
 * constructor sets and the destructor clears.
 */
#include "vfx/objects/fragment_mgr.h"

#include <cmath>
#include <new>

#include "player/enemy_hit_services.h"
#include "vfx/objects/fragment.h"

FragmentMgr* g_FragmentMgr = nullptr;

FragmentMgr::FragmentMgr(MlTask* parent) : MlTask(parent) {
    g_FragmentMgr = this;
}

FragmentMgr::~FragmentMgr() {
    // An instance that the pointer no longer names leaves it alone.
    if (g_FragmentMgr == this) g_FragmentMgr = nullptr;
    ReleaseAll();
}

void FragmentMgr::Register(Fragment* fragment) {
    if (fragment == nullptr || !ShockWave_Exists()) return;
    fragment->Grab();
    m_Register.push_back(fragment);
}

void FragmentMgr::PushFragments(int32_t /*owner*/, const float centre[3], float radius, int32_t kind,
                                float energy, uint32_t serial) {
    for (Fragment* fragment : m_Register) {
        const D3DXVECTOR3& at = fragment->GetLastPosition();
        const D3DXVECTOR3 d(at.x - centre[0], at.y - centre[1], at.z - centre[2]);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Strict comparison: a fragment exactly on the radius is not pushed, and a radius of 0
        // pushes none.
        if (length < radius) {
            // An offset of (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). A fragment exactly at
            // the centre gets a zero direction, which avoids dividing by zero.
            const D3DXVECTOR3 direction = length > 0.0f ? d * (1.0f / length) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            fragment->AddPush(direction, kind, energy, static_cast<float>(serial));
        }
        fragment->Release();
    }
    m_Register.clear();
}

void FragmentMgr::ReleaseAll() {
    for (Fragment* fragment : m_Register) fragment->Release();
    m_Register.clear();
}

FragmentMgr* FragmentMgr_Create(MlTask* parent) {
    if (g_FragmentMgr != nullptr) return nullptr;
    // The constructor publishes the pointer itself, so a failed allocation returns null and leaves
    // g_FragmentMgr null.
    return new (std::nothrow) FragmentMgr(parent);
}

void FragmentMgr_Register(Fragment* fragment) {
    if (g_FragmentMgr != nullptr) g_FragmentMgr->Register(fragment);
}

void FragmentMgr_PushFragments(int32_t owner, float x, float y, float z, float radius, int32_t kind, float energy,
                               uint32_t serial) {
    if (g_FragmentMgr == nullptr) return;
    const float centre[3] = {x, y, z};
    g_FragmentMgr->PushFragments(owner, centre, radius, kind, energy, serial);
}

void FragmentMgr_ReleaseAll() {
    if (g_FragmentMgr != nullptr) g_FragmentMgr->ReleaseAll();
}
