// The credit manager's entry points as other areas include them.
#pragma once

#include "cabinet/credit/credit_mgr.h"
