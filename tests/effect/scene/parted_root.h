// A root node with two parts: part k's world matrix is the root's world matrix moved by
// (100 k, 0, 0); other part numbers answer 0 and leave the matrix.
#pragma once

#include "effect/scene/qdt_root.h"

namespace nodetest {

class PartedRoot : public QdtRoot {
public:
    int32_t GetPartCount() override { return 2; }
    int32_t GetPartWorldMatrix(QmxMatrix* out, const QmxMatrix* world, int32_t part) override {
        if (part < 0 || part >= 2) return 0;
        *out = *world;
        out->m[3][0] += 100.0f * static_cast<float>(part);
        return 1;
    }
};

}  // namespace nodetest
