// The damped rotational shake the drum can and the truck share: a hit starts it with amplitudes
// chosen by the face the shot landed on and the distance from the body's centre; each frame
// model node 0 is turned by the decaying angles over its rest pose.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_types.h"

class EntityObj;
struct Contact;

class ArticleShake {
public:
    // `prefix` names the class's keys: prefix + "_SHAKE_TIME", "_SHAKE_DAMP" and
    // "_DEFAULT_SHAKE_X_ANGLE" (Y, Z; degrees).
    explicit ArticleShake(const char* prefix);

    // Starts a shake from a hit unless one runs. A shake time of 0 or less, or a body without a
    // bounding radius, starts none (logged once per cause).
    void Start(const Contact& contact);
    // One frame of dt game frames on model node 0 of the entity.
    void Update(EntityObj* entity, float dt);

    bool IsShaking() const { return m_Remaining > 0.0f; }
    float GetRemaining() const { return m_Remaining; }
    float GetTotal() const { return m_Total; }
    const D3DXVECTOR3& GetAmplitude() const { return m_Amplitude; }
    const D3DXVECTOR3& GetStep() const { return m_Step; }
    const D3DXVECTOR3& GetDefaultAngles() const { return m_DefaultAngles; }
    // The angles (radians) applied by the last update.
    const D3DXVECTOR3& GetAngles() const { return m_Angles; }

    // The amplitudes for a local hit point and unit local normal on a body of bounding radius r,
    // with default angles d (radians); `previous` stays for a diagonal normal.
    static D3DXVECTOR3 AmplitudeForHit(const D3DXVECTOR3& p, const D3DXVECTOR3& n, float r,
                                       const D3DXVECTOR3& d, const D3DXVECTOR3& previous);

private:
    std::string m_Prefix;
    float m_Remaining = 0.0f;
    float m_Total = 0.0f;
    float m_Damp = 0.0f;
    D3DXVECTOR3 m_Amplitude{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_Step{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_DefaultAngles{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_Angles{0.0f, 0.0f, 0.0f};
    KaMatrix m_Base;
    bool m_LoggedTime = false;
    bool m_LoggedRadius = false;
};
