// The light guns' entry points as the application object and the mode controller include them.
#pragma once

#include "cabinet/gun/gun_joystick.h"
#include "cabinet/gun/gun_mgr.h"
