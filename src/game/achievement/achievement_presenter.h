// The unlock presentation of a recorded achievement: a short 2D animation in one of four slots,
// whose placeholder sprite shows the achievement's image, started with an unlock sound. One
// presenter serves the whole process and shows one presentation at a time; the display table
// says which slot and image belong to each achievement id.
#pragma once

#include <array>
#include <cstdint>

class AchievementBase;

struct AchievementDisplayInfo {
    int32_t slot;               // 2D animation slot 602-605
    uint32_t placeholderSprite; // database sprite id inside the slot's layout
    uint32_t imageSprite;       // database sprite id of the achievement's image (set 14)
};

// Rows for ids 0-126; id 127 has none.
inline constexpr int32_t kAchievementDisplayRows = 127;
extern std::array<AchievementDisplayInfo, kAchievementDisplayRows> g_AchievementDisplayTable;
// The row every id holds until InitAchievementDisplayTable runs.
extern const AchievementDisplayInfo kAchievementDefaultDisplay;

// Fills the table's explicit rows; only the first call of the process does anything.
void InitAchievementDisplayTable();
// The row of id, or the default row for an id outside the table.
const AchievementDisplayInfo& GetAchievementDisplayInfo(int32_t id);

inline constexpr int32_t kAchievementZoneSlot = 602;
inline constexpr int32_t kAchievementZoneSound = 0xA003C;
inline constexpr int32_t kAchievementOtherSound = 0xA003B;

class AchievementPresenter {
public:
    // Starts the presentation on the first call; true once the slot's animation has ended.
    bool Update(AchievementBase* achievement);
    // Releases the slot; also called when the achievement system goes away.
    void Stop();

    bool IsStarted() const { return m_Started; }
    int32_t GetSlot() const { return m_Slot; }

private:
    // False when the presentation cannot play and has ended already.
    bool Start(AchievementBase* achievement);
    void SetImage(AchievementBase* achievement);

    bool m_Started = false;
    int32_t m_Slot = 0;
};

// Created on the first call, with the display table filled; lives until the process exits.
AchievementPresenter* GetAchievementPresenter();
