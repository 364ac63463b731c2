/*
 * Fills attack request records for rays, spheres and segments, and reads back the values whose
 * place depends on the kind. Whole numbers such as frame counts and ids are kept as raw bits in
 * float slots, so they must go through the two word helpers. Fields that an Init method does not
 * set keep their old content, so a getter is meaningful only for its own kind.
 */
#include "physics/chara/attack_request.h"

#include <cstring>

namespace {

void AttackStoreWord(float* slot, int32_t word) {
    // Copies the bits without conversion; as a float value 16777217 would become 16777216.
    std::memcpy(slot, &word, sizeof(word));
}

int32_t AttackLoadWord(const float* slot) {
    int32_t word;
    std::memcpy(&word, slot, sizeof(word));
    return word;
}

}  // namespace

AttackRequest* AttackRequest::InitRay(int32_t ownerIndex, const AttackRay& ray) {
    return InitRayKind(ownerIndex, ray, ATTACK_REQUEST_RAY);
}

AttackRequest* AttackRequest::InitRayKind(int32_t ownerIndex, const AttackRay& ray, int32_t requestKind) {
    kind = requestKind;
    owner = ownerIndex;
    done = 0;
    tag = 0;
    origin[0] = ray.origin.x;
    origin[1] = ray.origin.y;
    origin[2] = ray.origin.z;
    direction[0] = ray.direction.x;
    direction[1] = ray.direction.y;
    direction[2] = ray.direction.z;
    length = 0.0f;
    return this;
}

AttackRequest* AttackRequest::InitRayLength(int32_t ownerIndex, const AttackRay& ray, float rayLength) {
    InitRayKind(ownerIndex, ray, ATTACK_REQUEST_RAY_LENGTH);
    // Must follow InitRayKind, which sets length to 0.
    length = rayLength;
    return this;
}

AttackRequest* AttackRequest::InitSphere(int32_t ownerIndex, const AttackSphere& sphere, int32_t frames,
                                         int32_t callerTag) {
    kind = ATTACK_REQUEST_SPHERE;
    owner = ownerIndex;
    done = 0;
    tag = callerTag;
    origin[0] = sphere.centre.x;
    origin[1] = sphere.centre.y;
    origin[2] = sphere.centre.z;
    direction[0] = sphere.radius;
    AttackStoreWord(&direction[1], frames);
    return this;
}

AttackRequest* AttackRequest::InitSegment(int32_t ownerIndex, const AttackSegment* requestSegment, int32_t id,
                                          int32_t callerWord) {
    kind = ATTACK_REQUEST_SEGMENT;
    owner = ownerIndex;
    done = 0;
    tag = 0;
    // Only the pointer is kept, so the segment must live until the request has been processed.
    segment = requestSegment;
    AttackStoreWord(&origin[1], callerWord);
    AttackStoreWord(&origin[2], id);
    return this;
}

int32_t AttackRequest::GetSphereFrames() const {
    return AttackLoadWord(&direction[1]);
}

bool AttackRequest::LowerSphereFrames(int32_t n) {
    // Unsigned subtraction wraps where signed overflow would be undefined. A count of 3 lowered by
    // 1 returns false, false, then true.
    const int32_t frames = static_cast<int32_t>(static_cast<uint32_t>(GetSphereFrames()) - static_cast<uint32_t>(n));
    AttackStoreWord(&direction[1], frames);
    return frames <= 0;
}

int32_t AttackRequest::GetSegmentCallerWord() const {
    return AttackLoadWord(&origin[1]);
}

int32_t AttackRequest::GetSegmentId() const {
    return AttackLoadWord(&origin[2]);
}

void AttackRequest::GetOrigin(float out[3]) const {
    std::memcpy(out, origin, sizeof(origin));
}

void AttackRequest::GetDirection(float out[3]) const {
    std::memcpy(out, direction, sizeof(direction));
}

void AttackRequest::GetSummary(AttackRequestSummary* out) const {
    // The two unused words of the summary are left unwritten.
    out->owner = owner;
    out->done = done;
    out->tag = tag;
    std::memcpy(out->origin, origin, sizeof(origin));
    out->kind = kind;
}
