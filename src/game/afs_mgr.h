// CAfsMgr: the game's table of AFS archives. Nothing fills its slots: the sound manager creates
// the partition managers itself.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class VoAfsManager;

inline constexpr int32_t AFS_MGR_ARCHIVE_COUNT = 4;
inline constexpr int32_t AFS_MGR_STATE_READY = 3;

class CAfsMgr : public VoBase {
public:
    CAfsMgr();
    ~CAfsMgr() override;

    VoAfsManager* GetArchive(int32_t row) const {
        return row >= 0 && row < AFS_MGR_ARCHIVE_COUNT ? m_Archives[row] : nullptr;
    }
    int32_t GetState() const { return m_State; }
    int32_t GetSecondValue() const { return m_SecondValue; }

private:
    void CleanUp() {}

    VoAfsManager* m_Archives[AFS_MGR_ARCHIVE_COUNT];
    int32_t m_State;
    int32_t m_SecondValue;
};
