// The game's fixed set of achievements: one object per achievement, each under its creation id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "game/achievement/achievement_base.h"

inline constexpr int32_t kAchievementCount = 77;

using AchievementMap = std::map<int32_t, std::unique_ptr<AchievementBase>>;

// Fresh objects (counters at 0, Lua target counts read now).
AchievementMap CreateAchievements();
