#include "cabinet/credit/credit_mgr_services.h"

void CreditMgr_SetCredit(int32_t) {
    // No credit manager exists yet: the count has nowhere to go.
}

void CreditMgr_Service() {}
void CreditMgr_SetPlayerActive(int32_t, int32_t) {}
void CreditMgr_SetDisplayVisible(int32_t) {}
void CreditMgr_ClearEventQueue() {}

MlTask* CreditMgr_Create(MlTask*) { return nullptr; }
