// The gameplay objects' vector and matrix helpers live in objects/common/object_math.h.
#pragma once

#include "objects/common/object_math.h"
