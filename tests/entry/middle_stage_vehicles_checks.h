// The vehicle family's part of a stage 2 run, read from its log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entrytest {

// Every vehicle, troop machine and flyer type created; those that can be shot defeated, the others
// taken off by the stage script; the cars' transforms, the C03's ram, the Zephyrkin car's change
// of body, the transporters' explosions, the tank's shot and burst, the flyers' breaks.
testing::AssertionResult ShowsVehicleFamily(const std::vector<std::string>& lines);

}  // namespace entrytest
