// QmxMomentum, the base of the behaviours a node applies once per frame. The behaviour types
// themselves register factories with the behaviour dispatcher (effect/core/qmx_kernel.h).
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_vector.h"

class QmVariant;
class QmxEssence;
class QmxQuimbel;
struct _qdtParticleItem;

inline constexpr uint32_t QMX_MOMENTUM_PARTICLE_ASSIST = 800;

class QmxMomentum : public QmxBase {
public:
    // Keeps the record and the node's essence array; no parameter variants.
    QmxMomentum(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~QmxMomentum() override = default;
    QmxMomentum(const QmxMomentum&) = delete;
    QmxMomentum& operator=(const QmxMomentum&) = delete;

    virtual uint32_t GetType() = 0;
    // The caller hands an identity matrix and a zero flag; a type that moves the node writes the
    // transform it applied and sets the flag to 1.
    virtual void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag);
    // Particle-assist behaviours (type 800) shape each particle an emitter draws: they may change
    // its colour, the two size factors and the texture rectangle (uLeft, vTop, uRight, vBottom).
    virtual void ApplyToParticle(_qdtParticleItem*, float* /*sizeFactors*/, float* /*rectangle*/) {}

    // Apply unless the construction failed.
    void ApplyIfValid(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag);

    const void* GetRecord() const { return m_Record; }

    // Steer a live behaviour from outside: 0 when the parameter variant was set; an index at or
    // past the variant count changes nothing and comes back.
    int32_t SetParamInt(int32_t index, int32_t value);
    int32_t SetParamFloat(int32_t index, float value);
    int32_t GetParamCount() const { return m_VariantCount; }

protected:
    const void* m_Record;
    QmxEssence** m_Essences;
    int32_t m_EssenceCount;
    QmVariant* m_Variants = nullptr;
    int32_t m_VariantCount = 0;
};
