// One attack test stated by an attacker: the kind of volume it sweeps, where, and for whom. A
// plain value record filled on the stack.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

enum AttackRequestKind : int32_t {
    ATTACK_REQUEST_RAY = 0,
    ATTACK_REQUEST_SPHERE = 1,
    ATTACK_REQUEST_SEGMENT = 2,
    ATTACK_REQUEST_BG_SPHERE = 3,
    ATTACK_REQUEST_AIM = 4,
    ATTACK_REQUEST_RAY_LENGTH = 5,
};

// Origin then direction; only x, y and z are read.
struct AttackRay {
    D3DXVECTOR4 origin;
    D3DXVECTOR4 direction;
};

// A four-component centre followed by the radius.
struct AttackSphere {
    D3DXVECTOR4 centre;
    float radius;
};

// Start and end points.
struct AttackSegment {
    D3DXVECTOR4 start;
    D3DXVECTOR4 end;
};

struct AttackRequestSummary {
    int32_t owner;
    int32_t done;
    int32_t tag;
    int32_t unused0;
    float origin[3];
    int32_t unused1;
    int32_t kind;
};

// Words 5 to 11 are read by kind: origin/direction/length for rays; centre, radius (word 8) and
// frames (word 9) for spheres; segment, caller word and id for segments; the point (word 6) and
// radius (word 7) of a background sphere. The two pointers keep fields of their own.
struct AttackRequest {
    int32_t kind;
    int32_t owner;
    int32_t done;
    int32_t tag;
    float origin[3];
    float direction[3];
    float length;
    const AttackSegment* segment;
    const D3DXVECTOR4* point;

    AttackRequest* InitRay(int32_t owner, const AttackRay& ray);
    AttackRequest* InitRayKind(int32_t owner, const AttackRay& ray, int32_t kind);
    AttackRequest* InitRayLength(int32_t owner, const AttackRay& ray, float length);
    AttackRequest* InitSphere(int32_t owner, const AttackSphere& sphere, int32_t frames, int32_t tag);
    AttackRequest* InitSegment(int32_t owner, const AttackSegment* segment, int32_t id, int32_t callerWord);

    // Word views of the kind-specific layout.
    float GetSphereRadius() const { return direction[0]; }
    int32_t GetSphereFrames() const;
    // Lowers the sphere's frame count by n; true when it reached 0 or below.
    bool LowerSphereFrames(int32_t n);
    int32_t GetSegmentCallerWord() const;
    int32_t GetSegmentId() const;
    float GetBgSphereRadius() const { return origin[2]; }

    void GetOrigin(float out[3]) const;
    void GetDirection(float out[3]) const;
    void GetSummary(AttackRequestSummary* out) const;
};
using CAttackRequest = AttackRequest;
