// The game manager's part in a player's continue: the two continue flags set when a player is
// defeated or his game ends, the flag that ends a running continue countdown at once, and the
// item record whose presence makes a continue grant an item. The game manager installs itself
// while it lives (tests a recorder); without it the flags are not kept, no countdown is cut short
// and there is no item record.
#pragma once

#include <cstdint>

class GmMgrContinueCalls {
public:
    virtual ~GmMgrContinueCalls() = default;
    virtual void SetContinueFlagA(int32_t /*value*/) {}
    virtual void SetContinueFlagB(int32_t /*value*/) {}
    virtual bool IsContinueSkip() { return false; }
    virtual bool HasItemRecord() { return false; }
};

void GmMgr_SetContinueCalls(GmMgrContinueCalls* calls);
GmMgrContinueCalls* GmMgr_GetContinueCalls();  // null while none is installed
void GmMgr_SetContinueFlagA(int32_t value);
void GmMgr_SetContinueFlagB(int32_t value);
bool GmMgr_IsContinueSkip();
bool GmMgr_HasItemRecord();
