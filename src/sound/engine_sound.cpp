// The two kinds of engine sound: the nearest-engine loop of a port-based type and the weighed
// engine of type 7.
#include <algorithm>
#include <cmath>

#include "enemy/enemy_form.h"
#include "game/game_mgr_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/engine_sound_mgr.h"
#include "sound/sound_mgr.h"

namespace {

// A type with no row here keeps cue -1, and Start() refuses that cue, so its engines are
// registered and measured but make no sound.
struct EngineSoundTypeSetting {
    int32_t type;
    int32_t cue;
    float gain;
    bool slowInStage2;  // minimum speed 32 in stage index 2
};

constexpr EngineSoundTypeSetting kEngineSoundTypes[] = {{2, 0x600C2, 2.0f, true},
                                                        {44, 0x600C2, 2.0f, true},
                                                        {51, 0x52328, 0.2f, false},
                                                        {54, 0x52328, 0.2f, false},
                                                        {53, 0x5232A, 0.2f, false}};

float EngineSoundLength(const KaVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

KaVector EngineSoundTranslation(const KaMatrix& m) {
    return KaVector{m.m[12], m.m[13], m.m[14], 1.0f};
}

}  // namespace

// The min and max stop the step at the target, so it can't overshoot: 0.50 toward 0.51 with step
// 0.02 gives 0.51. The step must not be negative.
float EngineSound_MoveToward(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

EngineSound::EngineSound(EnemyForm* owner, int32_t type, int32_t port) : owner(owner), port(port) {
    for (const EngineSoundTypeSetting& setting : kEngineSoundTypes) {
        if (setting.type != type) continue;
        cue = setting.cue;
        gain = setting.gain;
        if (setting.slowInStage2 && GmMgr_GetStageNo() == 2) minimumSpeed = 32.0f;
    }
}

float EngineSound::ComputeControl() {
    KaVector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    if (owner != nullptr && owner->GetEnemy() != nullptr) owner->GetEnemy()->GetMoveVelocity(&velocity);
    float speed = EngineSoundLength(velocity);
    if (minimumSpeed > 0.0f && speed < minimumSpeed) speed = minimumSpeed;
    // With the default scale of 35, a speed of 7 gives 0.2, and 35 or more gives 1.
    const float value = std::clamp(speed / speedScale, 0.0f, 1.0f);
    // A negative control means "no value yet" and takes the new value at once; otherwise it moves
    // by at most controlStep per call, so the rate of change depends on how often this is called.
    control =
        control >= 0.0f && controlStep != 0.0f ? EngineSound_MoveToward(control, value, controlStep) : value;
    return control;
}

void EngineSound::Start() {
    if (enabled == 0 || started != 0 || cue == -1) return;
    started = 1;
    ComputeControl();
    SoundMgr_PlaySEOnPort(port, cue, distanceFactor * gain);
}

// The early return matters because the port is shared: an engine that isn't playing must not
// silence the one that is. Resetting control to -1 makes a later start take its value afresh
// instead of gliding from an old one.
void EngineSound::Stop() {
    if (started == 0) return;
    started = 0;
    SoundMgr_StopSEPort(port);
    control = -1.0f;
}

void SEEngineSound::Update(int32_t type, const KaVector& eye, const KaMatrix& view) {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (owner->GetEnemy() != nullptr) owner->GetEnemy()->GetWorldMatrix(&world);
    if (type == ENGINE_SOUND_LOUDEST_TYPE) {
        // The body-part matrix is relative to the enemy; the enemy's world matrix places it.
        KaMatrix part;
        owner->GetBodyPartWorldMatrix(1, &part);
        KaMatrixMultiplyAffine(&world, &part, &world);
    }
    const KaVector position = EngineSoundTranslation(world);
    cameraDistance = EngineSoundLength(position.Sub(eye));
    KaVector inView;
    KaVecTransformCoord(&inView, &view, &position);

    float target = 1.0f;
    const bool inFront = inView.z <= -5.0f;
    // The target falls from 1 at distance 100 to 0 at 200, so 150 gives 0.5. An engine that isn't
    // in front keeps target 1.
    if (inFront) {
        if (cameraDistance > 200.0f)
            target = 0.0f;
        else if (cameraDistance > 100.0f)
            target = 1.0f - (cameraDistance - 100.0f) * 0.01f;
    }
    // At the default step of 0.01, a full fade takes about 100 updates.
    volume = volume < 0.0f ? target : EngineSound_MoveToward(volume, target, volumeStep);
    // Beyond 200 the engine stays active until its fade has reached 0, so it isn't cut off
    // abruptly.
    active = inFront && !(cameraDistance > 200.0f && volume <= 0.0f) ? 1 : 0;
}
