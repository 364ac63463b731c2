// MotionSlot: one playing motion of an entity (base, layer or overlay slot) and how it steps.
#pragma once

#include <cstdint>

class KaMotion;
class Speeder;

// Per node: non-zero lets the slot blend the node (or its position, or its rotation and scale).
using MotionSlotFilter = int32_t (*)(int32_t node);

struct MotionSlot {
    KaMotion* motion = nullptr;  // null marks a free slot; not owned
    float frame = 0.0f;
    float speed = 1.0f;  // frames per 60 Hz frame; negative plays backwards
    Speeder* timeSource = nullptr;
    int32_t loop = 0;
    // Base slots read the weight; layer and overlay slots hand the mode word to the layered
    // evaluation.
    union {
        float weight;
        int32_t mode;
    };
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    MotionSlotFilter allChannelsFilter = nullptr;
    MotionSlotFilter positionFilter = nullptr;
    MotionSlotFilter rotationFilter = nullptr;

    MotionSlot() : weight(1.0f) {}
    // A layer or overlay record: frame at the motion's start (0 without motion), speed 1, game
    // time, not looping, the given mode word, no fades or filters.
    MotionSlot(KaMotion* motion, int32_t mode);

    float StartFrame() const;
    float EndFrame() const;
    // Not looping and at or past its end (forwards) or its start (backwards).
    bool IsFinished() const;
    // This frame's step of the slot's speed through its time source.
    float Step() const;
};

// End frame - start frame; 0 without motion.
float GetMotionLength(const KaMotion* motion);
