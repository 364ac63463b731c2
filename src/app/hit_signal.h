// The hit listeners of collision objects: an ordered set of (ray-cast kind, hit record, shooter's
// data) delegates, called in key order.
#pragma once

#include <cstdint>

#include "app/delegate.h"

enum E_RAYCAST_TYPE : int32_t;
struct Contact;

using HitSignal = K::UTILITY::HitSignalN<E_RAYCAST_TYPE, Contact>;
using HitListener = HitSignal::Listener;
