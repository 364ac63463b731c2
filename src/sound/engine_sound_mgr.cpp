/*
 * Keeps two sets of registered engines, both keyed by enemy type, and updates them once per
 * Main(). For port-based types it finds the engine nearest the camera, stops the others of that
 * type and feeds volume and control to the port shared by the type's group. For type 7 it updates
 * each engine's volume, sorts the volumes of the active ones and hands the loudest to a small pool
 * of loop ports. The free functions at the end forward to the live manager, which the constructor
 * publishes and the destructor withdraws.
 */
#include "sound/engine_sound_mgr.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "enemy/enemy_form.h"
#include "enemy/weapon/weapon.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/check/check_stage_script_mgr.h"
#include "sound/sound_mgr.h"

EngineSoundMgr* g_EngineSoundMgr = nullptr;

namespace {

constexpr int32_t kEngineSoundDefaultMaxEngines = 3;
constexpr int32_t kEngineSoundLoudestLoopCue = 0x60008;
constexpr int32_t kEngineSoundPlayState = 7;
constexpr int32_t kEngineSoundWeaponStage = 3;

float EngineSoundDistance(const KaVector& a, const KaVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Without an enemy the identity matrix stays, so the engine counts as standing at the world
// origin.
KaVector EngineSoundEnemyPosition(const EngineSound& sound) {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (sound.owner != nullptr && sound.owner->GetEnemy() != nullptr)
        sound.owner->GetEnemy()->GetWorldMatrix(&world);
    return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

int32_t EngineSoundEnemyId(const EngineSound& sound) {
    return sound.owner != nullptr && sound.owner->GetEnemy() != nullptr
               ? sound.owner->GetEnemy()->GetScriptId()
               : -1;
}

// The first port-based engine of an enemy with that id, in type order.
EngineSound* EngineSoundFind(const std::map<int32_t, std::list<EngineSound*>>& sounds, int32_t enemyId) {
    for (const auto& [type, list] : sounds)
        for (EngineSound* sound : list)
            if (EngineSoundEnemyId(*sound) == enemyId) return sound;
    return nullptr;
}

// Drops the owner's sounds from every list, erasing lists that become empty; `onEmptied` gets
// the last sound removed from a list that became empty, before it is released.
template <typename Sound>
void EngineSoundRemove(std::map<int32_t, std::list<Sound*>>& sounds, EnemyForm* form,
                       const std::function<void(Sound&)>& onEmptied) {
    for (auto it = sounds.begin(); it != sounds.end();) {
        Sound* removed = nullptr;
        auto& list = it->second;
        for (auto entry = list.begin(); entry != list.end();) {
            if ((*entry)->owner != form) {
                ++entry;
                continue;
            }
            // Only the last match has to outlive the loop for the callback, so an earlier match is
            // released as soon as another one turns up.
            if (removed != nullptr) removed->Release();
            removed = *entry;
            entry = list.erase(entry);
        }
        if (removed != nullptr && list.empty() && onEmptied) onEmptied(*removed);
        if (removed != nullptr) removed->Release();
        // Empty lists must not stay in the map: UpdateLoudestEngines() takes an empty map as the
        // sign to give its ports back.
        it = list.empty() ? sounds.erase(it) : std::next(it);
    }
}

}  // namespace

int32_t EngineSound_GroupOf(int32_t type) {
    switch (type) {
        case 2:
        case 43:
        case 44:
        case 45:
        case 48:
        case 49:
            return 2;
        default:
            return 1;
    }
}

EngineSoundMgr::EngineSoundMgr(MlTask* parent) : MlTask(parent) {
    m_GroupPorts[1] = SoundMgr_AllocSEPort();
    m_GroupPorts[2] = SoundMgr_AllocSEPort();
    m_MaxEngines[ENGINE_SOUND_LOUDEST_TYPE] = GetScriptGlobalInt("ENEMY_E08_MAX_SE_ENGINE_NUM");
    m_LoopCues[ENGINE_SOUND_LOUDEST_TYPE] = kEngineSoundLoudestLoopCue;
    g_EngineSoundMgr = this;
}

EngineSoundMgr::~EngineSoundMgr() {
    for (auto& [type, list] : m_EngineSounds)
        for (EngineSound* sound : list) sound->Release();
    m_EngineSounds.clear();
    for (auto& [type, list] : m_SEEngineSounds)
        for (SEEngineSound* sound : list) sound->Release();
    m_SEEngineSounds.clear();
    for (auto& [group, port] : m_GroupPorts) SoundMgr_StopAndReleaseSEPort(&port);
    ReleaseLoopPorts();
    // The global is cleared only if it still points here, so destroying an older manager leaves a
    // newer one in place.
    if (g_EngineSoundMgr == this) g_EngineSoundMgr = nullptr;
}

int32_t EngineSoundMgr::GetGroupPort(int32_t group) const {
    const auto found = m_GroupPorts.find(group);
    return found != m_GroupPorts.end() ? found->second : -1;
}

const std::map<int32_t, float>* EngineSoundMgr::GetLoopPorts(int32_t type) const {
    const auto found = m_LoopPorts.find(type);
    return found != m_LoopPorts.end() ? &found->second : nullptr;
}

// The form's type picks the container, and a form already listed under that type is ignored, so
// repeated calls don't add a second sound.
void EngineSoundMgr::AddOwner(EnemyForm* form) {
    if (form == nullptr) return;
    const int32_t type = form->GetTypeId();
    if (type == ENGINE_SOUND_LOUDEST_TYPE) {
        auto& list = m_SEEngineSounds[type];
        for (SEEngineSound* sound : list)
            if (sound->owner == form) return;
        list.push_back(new SEEngineSound(form));
        return;
    }
    auto& list = m_EngineSounds[type];
    for (EngineSound* sound : list)
        if (sound->owner == form) return;
    // Types of one group receive the same port, so for example types 2 and 44 both play on the
    // port of group 2.
    list.push_back(new EngineSound(form, type, GetGroupPort(EngineSound_GroupOf(type))));
}

void EngineSoundMgr::RemoveOwner(EnemyForm* form) {
    // The port is stopped only when the type has no engine left; otherwise the next Main() picks a
    // nearest one among those that remain.
    EngineSoundRemove<EngineSound>(m_EngineSounds, form,
                                   [](EngineSound& last) { SoundMgr_StopSEPort(last.port); });
    EngineSoundRemove<SEEngineSound>(m_SEEngineSounds, form, nullptr);
}

void EngineSoundMgr::EnableEngine(int32_t enemyId) {
    if (EngineSound* sound = EngineSoundFind(m_EngineSounds, enemyId)) {
        // The flag must be set before Start(), which returns at once for a disabled engine.
        sound->enabled = 1;
        sound->Start();
    }
}

void EngineSoundMgr::DisableEngine(int32_t enemyId) {
    if (EngineSound* sound = EngineSoundFind(m_EngineSounds, enemyId)) {
        // Clearing the flag as well as stopping keeps UpdateNearestEngines() from starting this
        // engine again on the next pass.
        sound->enabled = 0;
        sound->Stop();
    }
}

void EngineSoundMgr::Main() {
    UpdateNearestEngines();
    UpdateLoudestEngines();
}

void EngineSoundMgr::UpdateNearestEngines() {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    for (auto& [type, list] : m_EngineSounds) {
        int32_t nearestId = -1;
        float nearest = 0.0f;
        bool found = false;
        float heardControl = -1.0f;
        // This pass only measures. The control of the playing engine has to be saved here because
        // Stop() in the next pass resets it to -1.
        for (EngineSound* sound : list) {
            const float distance = EngineSoundDistance(eye, EngineSoundEnemyPosition(*sound));
            if (!found || distance < nearest) {
                found = true;
                nearest = distance;
                nearestId = EngineSoundEnemyId(*sound);
            }
            if (sound->started != 0 && heardControl < 0.0f) heardControl = sound->control;
        }
        EngineSound* chosen = nullptr;
        for (EngineSound* sound : list) {
            // Engines are compared by script id, not by pointer, so several with the nearest id
            // all escape Stop() and the last of them is the one started. The enabled flag plays no
            // part in the choice: if the nearest engine is disabled, the type is silent.
            if (EngineSoundEnemyId(*sound) != nearestId) {
                sound->Stop();
                continue;
            }
            // The factor falls linearly with distance: at the default range of 20, a distance of
            // 15 gives 0.25 and anything past 20 gives 0. The cutoff compares with the range
            // truncated to a whole number.
            const auto audible = static_cast<float>(static_cast<int32_t>(sound->audibleDistance));
            sound->distanceFactor = nearest > audible ? 0.0f : 1.0f - nearest / sound->audibleDistance;
            // The loop handed over keeps its character: the new engine starts from the old control.
            if (sound->control < 0.0f || heardControl < 0.0f || sound->controlStep == 0.0f)
                sound->control = heardControl;
            else
                sound->control = EngineSound_MoveToward(sound->control, heardControl, sound->controlStep);
            chosen = sound;
        }
        // Starting waits until the whole list has been walked, because the engines of a type share
        // a port and a later Stop() would silence the new loop. For an engine already started this
        // does nothing.
        if (chosen != nullptr) chosen->Start();
    }
    // Outside the play state the loops are muted, not stopped: they stay marked as started and
    // keep their control value, so they carry on from it when play resumes.
    const bool playing = GmMgr_GetState() == kEngineSoundPlayState;
    for (auto& [type, list] : m_EngineSounds) {
        for (EngineSound* sound : list) {
            if (sound->started == 0) continue;
            if (!playing)
                SoundMgr_SetPortControl(sound->port, sound->cue, 0.0f, 0.0f);
            else
                SoundMgr_SetPortControl(sound->port, sound->cue, sound->distanceFactor * sound->gain,
                                        sound->ComputeControl());
        }
    }
}

void EngineSoundMgr::UpdateLoudestEngines() {
    if (m_SEEngineSounds.empty()) {
        ReleaseLoopPorts();
        return;
    }
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    KaMatrix view;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetCameraPos(&eye);
    CamCtrlMgr_GetViewMatrix(&view);
    const bool weaponStage = GmMgr_GetStageNo() == kEngineSoundWeaponStage;
    for (auto& [type, list] : m_SEEngineSounds) {
        std::vector<float> volumes;
        for (SEEngineSound* sound : list) {
            sound->Update(type, eye, view);
            // Only active engines compete for a port; the others still had their volume stepped by
            // Update().
            if (sound->active != 0) volumes.push_back(sound->volume);
            if (weaponStage && type == ENGINE_SOUND_LOUDEST_TYPE)
                if (Weapon* weapon = sound->owner->GetWeapon()) weapon->SetFeignAttackSeEnabled(sound->active != 0);
        }
        const auto capFound = m_MaxEngines.find(type);
        const int32_t cap = capFound != m_MaxEngines.end() ? capFound->second : kEngineSoundDefaultMaxEngines;
        const auto cueFound = m_LoopCues.find(type);
        const int32_t cue = cueFound != m_LoopCues.end() ? cueFound->second : -1;
        auto& ports = m_LoopPorts[type];
        // Ports are allocated the first time the type has an active engine and are kept until
        // ReleaseLoopPorts(). They start at volume 0, and the stored 0.5 is replaced in the loop
        // below during the same pass.
        if (!volumes.empty()) {
            std::sort(volumes.begin(), volumes.end(), std::greater<float>());
            if (ports.empty()) {
                for (int32_t i = 0; i < cap; ++i) {
                    const int32_t port = SoundMgr_AllocSEPort();
                    SoundMgr_PlaySEOnPort(port, cue, 0.0f);
                    ports[port] = 0.5f;
                }
            }
        }
        int32_t index = 0;
        // Volumes go to ports by rank, not by engine, so a port may carry a different engine from
        // one pass to the next. With three ports and volumes 0.2 and 0.9, the first port gets 0.9,
        // the second 0.2 and the third is stopped.
        for (auto& [port, current] : ports) {
            if (index >= cap) break;
            if (index < static_cast<int32_t>(volumes.size())) {
                current = volumes[static_cast<size_t>(index)];
                SoundMgr_SetPortVolume(port, cue, current);
            } else {
                current = 0.0f;
                SoundMgr_StopSEPort(port);
            }
            ++index;
        }
    }
}

void EngineSoundMgr::ReleaseLoopPorts() {
    for (auto& [type, ports] : m_LoopPorts) {
        for (auto& [port, current] : ports) {
            // The release call takes a pointer to the port number, and a map key is const, so it
            // gets a copy.
            int32_t held = port;
            SoundMgr_StopAndReleaseSEPort(&held);
        }
    }
    m_LoopPorts.clear();
}

void EngineSoundMgr_AddOwner(EnemyForm* form) {
    if (g_EngineSoundMgr != nullptr) g_EngineSoundMgr->AddOwner(form);
}

void EngineSoundMgr_RemoveOwner(EnemyForm* form) {
    if (g_EngineSoundMgr != nullptr) g_EngineSoundMgr->RemoveOwner(form);
}

void EngineSoundMgr_EnableEngine(int32_t enemyId) {
    // The switch is dropped while the checking mode is on, not stored for later.
    if (g_EngineSoundMgr != nullptr && !CheckStageScriptMgr_IsEnabled())
        g_EngineSoundMgr->EnableEngine(enemyId);
}

void EngineSoundMgr_DisableEngine(int32_t enemyId) {
    if (g_EngineSoundMgr != nullptr && !CheckStageScriptMgr_IsEnabled())
        g_EngineSoundMgr->DisableEngine(enemyId);
}
