// Parameter blocks of the matrix behaviours, written field by field for the behaviour tests.
#pragma once

#include <string>
#include <vector>

#include "effect/core/qmx_vector.h"
#include "support/effect/behaviour_fixture.h"

namespace momtest {

using testsupport::MomBlock;

inline QmxVector Vec(float x, float y, float z, float w = 0.0f) {
    return {x, y, z, w};
}

// The defaults describe a channel whose words are all zero except for an end of -1. MatrixBlocks
// writes the fields in this order.
struct Channel {
    int32_t waveform = 0;
    int32_t kind = 0;
    int32_t translateMode = 0;
    int32_t randomSource = 0;
    int32_t timeSource = 0;
    int32_t oneDraw = 0;
    float start = 0.0f;
    float end = -1.0f;
    int32_t hold = 0;
    float period = 0.0f;
    float periodMax = 0.0f;
    float phase = 0.0f;
    float phaseMax = 0.0f;
    QmxVector a{}, aMax{}, b{}, bMax{};
};

// Works on a copy of the block, so the caller has to assign the result back or the four floats are
// lost.
inline MomBlock VecOf(MomBlock block, const QmxVector& v) {
    return block.Vec(v.x, v.y, v.z, v.w);
}

// The parameter block under `label` and its channel array under label + "Channels".
inline std::vector<MomBlock> MatrixBlocks(const std::string& label, const std::vector<Channel>& channels,
                                          int32_t target = 0) {
    MomBlock params(label);
    // An empty pointer label stands for no channels, though the array block is still returned.
    // Here target and count come before the pointer, while GoalBlocks and SpeedBlocks write the
    // pointer first.
    params.Int(target).Int(static_cast<int32_t>(channels.size())).Ptr(channels.empty() ? "" : label + "Channels");
    MomBlock array(label + "Channels");
    for (const Channel& c : channels) {
        // The words are read by position, so this order is the format: thirteen numbers, then four
        // vectors of four floats, 29 words for each channel.
        array.Int(c.waveform).Int(c.kind).Int(c.translateMode).Int(c.randomSource).Int(c.timeSource).Int(c.oneDraw);
        array.Float(c.start).Float(c.end).Int(c.hold).Float(c.period).Float(c.periodMax).Float(c.phase).Float(c.phaseMax);
        // The innermost call runs first, so the vectors land as a, aMax, b, bMax.
        array = VecOf(VecOf(VecOf(VecOf(array, c.a), c.aMax), c.b), c.bMax);
    }
    return {params, array};
}

// One goal as a test sets it. GoalBlocks writes the fields in this order, with one extra word
// among them.
struct GoalEntry {
    QmxVector goal{}, goalMinimum{};
    float start = 0.0f;
    int32_t kind = 0;
    int32_t method = 0;
    float duration = 10.0f;
    float durationMinimum = -1.0f;
    int32_t relativeFrame = 0;
    int32_t easing = 0;
    float exponent = 1.0f;
    int32_t follow = 0;
    int32_t followDataId = 0;
    int32_t followSearch = 0;
    int32_t followPart = -1;
    int32_t randomGoal = 0;
    int32_t randomSegment = 0;
};

struct GoalParams {
    int32_t target = -1;
    int32_t mode = 0;
    int32_t repeatCount = 0;
    int32_t keep = 0;
    int32_t loop = 0;
    int32_t timeSource = 0;
    float startDelay = 0.0f;
    float endTime = -1.0f;
};

// Returns two blocks, the parameters and the entry array they point to by label; both have to go
// into the played set, or the pointer has no target.
inline std::vector<MomBlock> GoalBlocks(const std::string& label, const GoalParams& p,
                                        const std::vector<GoalEntry>& entries) {
    MomBlock params(label);
    params.Ptr(entries.empty() ? "" : label + "Entries").Int(static_cast<int32_t>(entries.size()));
    params.Int(p.target).Int(p.mode).Int(p.repeatCount).Int(p.keep).Int(p.loop).Int(p.timeSource);
    params.Float(p.startDelay).Float(p.endTime);
    MomBlock array(label + "Entries");
    for (const GoalEntry& e : entries) {
        array = VecOf(VecOf(array, e.goal), e.goalMinimum);
        array.Float(e.start).Int(e.kind).Int(e.method).Float(e.duration).Float(e.durationMinimum);
        // The constant 0 after follow fills a word that GoalEntry has no field for; leaving it out
        // would shift followDataId and everything behind it by one word.
        array.Int(e.relativeFrame).Int(e.easing).Float(e.exponent).Int(e.follow).Int(0).Int(e.followDataId);
        array.Int(e.followSearch).Int(e.followPart).Int(e.randomGoal).Int(e.randomSegment);
    }
    return {params, array};
}

struct SpeedEntry {
    QmxVector velocity{};
    int32_t kind = 0;
    int32_t easing = 0;
    float start = -1.0f;
    float ramp = 10.0f;
    float exponent = 1.0f;
};

// The target defaults to -1, as in GoalParams, whereas MatrixBlocks uses 0 when none is given.
struct SpeedParams {
    int32_t target = -1;
    int32_t loopCount = 0;
    int32_t keepMoving = 0;
    int32_t timeSource = 0;
    float preRoll = 0.0f;
    float freezeTime = -1.0f;
};

inline std::vector<MomBlock> SpeedBlocks(const std::string& label, const SpeedParams& p,
                                         const std::vector<SpeedEntry>& entries) {
    MomBlock params(label);
    params.Ptr(entries.empty() ? "" : label + "Entries").Int(static_cast<int32_t>(entries.size()));
    params.Int(p.target).Int(p.loopCount).Int(p.keepMoving).Int(p.timeSource).Float(p.preRoll).Float(p.freezeTime);
    MomBlock array(label + "Entries");
    for (const SpeedEntry& e : entries) {
        // Four velocity floats, two integers and three floats make nine words for each entry.
        array = VecOf(array, e.velocity);
        array.Int(e.kind).Int(e.easing).Float(e.start).Float(e.ramp).Float(e.exponent);
    }
    return {params, array};
}

// Keeps the order of the blocks. The source must not be the vector being appended to, because
// inserting a vector's own range into itself is undefined.
inline void Append(std::vector<MomBlock>* to, const std::vector<MomBlock>& blocks) {
    to->insert(to->end(), blocks.begin(), blocks.end());
}

}  // namespace momtest
