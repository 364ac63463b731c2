// The torpedo (type 19): a missile whose body shudders when shot. Its shake is a damped wobble of
// model node 1, restarted by a hit unless one began less than 15 frames ago.
#pragma once

#include "objects/articles/article_missile.h"

// What a shaking entity answers: whether a new shake may start, the first matrix of a new shake
// and the matrix at a time of the running one.
class EntityShakeControlInterface {
public:
    virtual ~EntityShakeControlInterface() = default;
    virtual bool CanStartShake() const = 0;
    virtual KaMatrix BeginShake() = 0;
    virtual KaMatrix GetShakeMatrix(float time) = 0;
};

class MissileTorpedo : public Article_Missile, public EntityShakeControlInterface {
public:
    static constexpr float kShakeDuration = 50.0f;
    static constexpr float kNoRestartFrames = 15.0f;
    static constexpr float kShakeInFrames = 5.0f;
    static constexpr int32_t kShakeNode = 1;

    struct ShakeState {
        float time = 0.0f;
        float duration = kShakeDuration;
        int32_t active = 0;
        KaMatrix matrix;
    };

    MissileTorpedo(int32_t scriptId, KaMotion* path);

    void Update() override;
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) override;
    void Explode() override;

    bool CanStartShake() const override;
    KaMatrix BeginShake() override;
    KaMatrix GetShakeMatrix(float time) override;
    void StartShake();

    const ShakeState& GetShakeState() const { return *m_Shake; }
    const KaVector& GetShakeAngles() const { return m_ShakeAngles; }
    const KaVector& GetShakeOffset() const { return m_ShakeOffset; }

private:
    ShakeState m_ShakeRecord;
    ShakeState* m_Shake = &m_ShakeRecord;
    KaVector m_ShakeAngles{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_ShakeAngleStep{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_ShakeOffset{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_ShakePrevOffset{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_ShakeOffsetStepIn{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_ShakeOffsetStepOut{0.0f, 0.0f, 0.0f, 0.0f};
};
