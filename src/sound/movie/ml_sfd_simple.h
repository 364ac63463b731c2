// The movie object clients create: one shared control with the display and the work memory,
// and one playlist entry from its constructor.
#pragma once

#include <cstdint>

#include "sound/movie/ml_sfd_display.h"
#include "sound/movie/ml_sfd_work.h"

class VoAfsManager;

class MlSfdSimple : public MlSfdDisplay, public MlSfdWork {
public:
    // A refused entry marks the object failed. Clients delete it only through Release.
    MlSfdSimple(VoAfsManager* partitionManager, int32_t fileNumber);
    MlSfdSimple(const void* data, int32_t size);
    MlSfdSimple(const char* directory, const char* fileName);
    ~MlSfdSimple() override = default;

    void Draw() override { MlSfdDisplay::Draw(); }
};
