// The lamp groups: each runs the lamp program of its current request once per frame and shows the
// resulting lamp value on its lamps (a board channel, or the outer lights through the shell).
#pragma once

#include <cstdint>
#include <optional>

class CLEDBoard;

inline constexpr int32_t LED_GROUP_ID_GUN_BASE = 1;
inline constexpr int32_t LED_GROUP_ID_LEVER = 2;
inline constexpr int32_t LED_GROUP_ID_OUTER_LIGHT = 3;

struct CLEDRequest {
    int32_t m_PatternId;
    int32_t m_Step;  // word index into the program
    const int32_t* m_Program;
    float m_Elapsed;
    const char* m_Name;
};

class CLEDBase {
public:
    CLEDBase(int32_t groupId, CLEDBoard* owner, float* sharedTimer)
        : m_Owner(owner), m_SharedTimer(sharedTimer), m_GroupId(groupId) {}
    virtual ~CLEDBase() = default;

    // An interrupt replaces the interrupt request unless INSERT_COIN still runs (which only
    // INSERT_COIN replaces); a background request replaces the background and restarts the
    // shared timer.
    void Request(int32_t patternId, const int32_t* program, bool interrupt, const char* name);
    // Runs operations until one stops for this frame (or a program has looped back twice); the
    // interrupt request runs before the background one.
    void RunProgram();
    void ApplyOutput();

    int32_t m_Output = 0;
    // Each queue holds at most one request.
    std::optional<CLEDRequest> m_Interrupt;
    std::optional<CLEDRequest> m_Background;
    CLEDBoard* m_Owner;
    float* m_SharedTimer;
    int32_t m_GroupId;
};

class CLEDGunBaseSupport : public CLEDBase {
public:
    CLEDGunBaseSupport(CLEDBoard* owner, float* sharedTimer)
        : CLEDBase(LED_GROUP_ID_GUN_BASE, owner, sharedTimer) {}
};

class CLEDLever : public CLEDBase {
public:
    CLEDLever(CLEDBoard* owner, float* sharedTimer) : CLEDBase(LED_GROUP_ID_LEVER, owner, sharedTimer) {}
};

class CLEDOuterLight : public CLEDBase {
public:
    CLEDOuterLight() : CLEDBase(LED_GROUP_ID_OUTER_LIGHT, nullptr, nullptr) {}
};

// A lamp value as a board channel pattern; -1: the value changes nothing.
int32_t LedBoardPatternOfValue(int32_t value);
// A lamp value as an outer-light colour mask; -1: the value changes nothing.
int64_t LedOuterMaskOfValue(int32_t value);
