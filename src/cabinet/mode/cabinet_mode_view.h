// How the gun and credit managers see the root mode controller. The default view forwards to the
// mode controller's free functions; a test installs its own view to play a mode sequence and to
// observe the requests.
#pragma once

#include <cstdint>

class CabinetModeView {
public:
    virtual ~CabinetModeView() = default;
    virtual int32_t GetMode();
    virtual bool IsGameMode();
    virtual bool IsAttractMode(int32_t includeTitle);
    virtual bool IsChangePending();
    virtual void RequestMode(int32_t mode);
    virtual void SetCreditEntry(int32_t flag);
};

// The installed view (the default one unless a test installed another).
CabinetModeView& CabinetMode();
// Null restores the default view.
void CabinetMode_Install(CabinetModeView* view);
