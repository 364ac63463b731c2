#include "cabinet/credit/credit_mgr_services.h"

void CreditMgr_SetCredit(int32_t) {
    // No credit manager exists yet: the count has nowhere to go.
}
