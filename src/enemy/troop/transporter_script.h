// The transporter's break-up for the stage scripts: an enemy of type 33 whose form implements
// TransporterBreakUp throws its model pieces off as fragment bodies and then explodes; any other
// enemy, and an id without a live enemy, is left alone.
#pragma once

#include <cstdint>

inline constexpr int32_t kTransporterTypeId = 33;

class TransporterBreakUp {
public:
    // Hides the form's own model and launches its pieces.
    virtual void BreakIntoPieces() = 0;

protected:
    ~TransporterBreakUp() = default;
};

void Transporter_Explode(int32_t id);
