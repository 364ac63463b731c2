// EngineSoundMgr: the engine loops of vehicles and robots, a task under the scene manager. Per
// enemy type only the engine nearest the camera is heard, on the SE port of the type's group; its
// volume follows the camera distance and its "PartControl" value the speed. Type 7 engines are
// weighed against each other instead and the loudest few play one loop cue on a few ports.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "app/grabable.h"
#include "framework/task/ml_task.h"
#include "scenegfx/math/ka_math_types.h"

class EnemyForm;

inline constexpr int32_t ENGINE_SOUND_LOUDEST_TYPE = 7;

// One registered form of a port-based type.
class EngineSound : public Grabable {
public:
    // Takes the type's cue, gain and minimum speed.
    EngineSound(EnemyForm* owner, int32_t type, int32_t port);

    void Start();
    void Stop();
    // The smoothed control value from the enemy's speed (stored and returned).
    float ComputeControl();

    EnemyForm* owner;
    float speedScale = 35.0f;
    float minimumSpeed = -1.0f;
    float audibleDistance = 20.0f;
    float gain = 1.0f;
    int32_t port;
    int32_t started = 0;
    int32_t cue = -1;
    float distanceFactor = 1.0f;
    int32_t enabled = 1;
    float control = -1.0f;
    float controlStep = 0.02f;
};

// One registered form of type 7.
class SEEngineSound : public Grabable {
public:
    explicit SEEngineSound(EnemyForm* owner) : owner(owner) {}
    // Distance, depth in view and the volume's step toward its target.
    void Update(int32_t type, const KaVector& eye, const KaMatrix& view);

    EnemyForm* owner;
    float cameraDistance = -1.0f;
    int32_t active = 0;
    float volume = 1.0f;
    float volumeStep = 0.01f;
};

class EngineSoundMgr : public MlTask {
public:
    explicit EngineSoundMgr(MlTask* parent);
    ~EngineSoundMgr() override;

    void Main() override;

    void AddOwner(EnemyForm* form);
    void RemoveOwner(EnemyForm* form);
    void EnableEngine(int32_t enemyId);
    void DisableEngine(int32_t enemyId);

    const std::map<int32_t, std::list<EngineSound*>>& GetEngineSounds() const { return m_EngineSounds; }
    const std::map<int32_t, std::list<SEEngineSound*>>& GetSEEngineSounds() const { return m_SEEngineSounds; }
    // The group's port (-1 when it got none).
    int32_t GetGroupPort(int32_t group) const;
    // SE port -> current volume of the type's shared loop.
    const std::map<int32_t, float>* GetLoopPorts(int32_t type) const;

private:
    void UpdateNearestEngines();
    void UpdateLoudestEngines();
    void ReleaseLoopPorts();

    std::map<int32_t, std::list<EngineSound*>> m_EngineSounds;
    std::map<int32_t, int32_t> m_GroupPorts;
    std::map<int32_t, std::list<SEEngineSound*>> m_SEEngineSounds;
    std::map<int32_t, std::map<int32_t, float>> m_LoopPorts;
    std::map<int32_t, int32_t> m_MaxEngines;
    std::map<int32_t, int32_t> m_LoopCues;
};

// The live manager, or null.
extern EngineSoundMgr* g_EngineSoundMgr;

// Each does nothing without the manager.
void EngineSoundMgr_AddOwner(EnemyForm* form);
void EngineSoundMgr_RemoveOwner(EnemyForm* form);
// The scripts' engine switches: nothing while the stage-script checking mode is on, nothing for
// an id no registered engine has.
void EngineSoundMgr_EnableEngine(int32_t enemyId);
void EngineSoundMgr_DisableEngine(int32_t enemyId);
inline void EngineSoundMgr_PlayByEnemyId(int32_t enemyId) {
    EngineSoundMgr_EnableEngine(enemyId);
}
inline void EngineSoundMgr_StopByEnemyId(int32_t enemyId) {
    EngineSoundMgr_DisableEngine(enemyId);
}

// value moved toward target by at most step.
float EngineSound_MoveToward(float value, float target, float step);

// The group of a port-based type: 2 for types 2, 43, 44, 45, 48 and 49, else 1.
int32_t EngineSound_GroupOf(int32_t type);
