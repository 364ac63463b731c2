// QmxMomentum, the base of the behaviours a node applies once per frame, and the time and seed
// sources the behaviour types share. The types register factories with the behaviour dispatcher
// (effect/core/qmx_kernel.h) through QmxRegisterMomentumTypes (qmx_momentum_types.h).
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_vector.h"

class QmVariant;
class QmxEssence;
class QmxQuimbel;
struct QmxMomReference;
struct _qdtParticleItem;

inline constexpr uint32_t QMX_MOMENTUM_PARTICLE_ASSIST = 800;
// Set by types that reach an end state (frozen, stopped, bound once).
inline constexpr uint16_t QMX_MOM_FLAG_FINISHED = 0x10;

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
    // The record as its 40-byte header; null without a record.
    const QmxMomReference* GetReference() const { return static_cast<const QmxMomReference*>(m_Record); }
    // The behaviour id of the record; -1 without one.
    int32_t GetMomentumId() const;
    // The record's essence index hint; -1 without a record.
    int32_t GetEssenceHint() const;
    bool IsFinished() const { return (GetFlags() & QMX_MOM_FLAG_FINISHED) != 0; }

    // The essence of the type: the one at the record's hint when the hint is in range (null when
    // that slot is empty or holds another type), otherwise the first of the type in array order,
    // looking no further than the first empty slot.
    QmxEssence* FindEssence(uint32_t type) const;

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

// Seed sources: the sibling number (A) or the birth time truncated toward zero (B), each plus
// the anchor argument of the node record; 0 without a record.
int32_t QmxMomGetSeedA(const QmxQuimbel* node);
int32_t QmxMomGetSeedB(const QmxQuimbel* node);
// Time sources: the total time of the node's core, of the parent's core, and the node's birth
// time plus its core's total time; 0 without the core (or parent) they read.
float QmxMomGetCoreTime(const QmxQuimbel* node);
float QmxMomGetParentCoreTime(const QmxQuimbel* node);
float QmxMomGetNodeTime(const QmxQuimbel* node);

inline constexpr int32_t QMX_MOM_TIME_OWN = 0;
inline constexpr int32_t QMX_MOM_TIME_CORE = 1;
inline constexpr int32_t QMX_MOM_TIME_NODE = 2;
inline constexpr int32_t QMX_MOM_TIME_PARENT_CORE = 3;
// The value of time source `source`; `own` is the behaviour's own clock (source 0). Unknown
// sources give 0.
float QmxMomGetTime(const QmxQuimbel* node, int32_t source, float own);
// The seed of seed source 0 (A) or 1 (B); other sources 0.
int32_t QmxMomGetSeed(const QmxQuimbel* node, int32_t source);
