// The six built-in cores and their factories. A core made without an owner node is failed, as
// every one made before the node classes exist: its slots then do nothing and it never times out.
// The makers, life and culling of live cores come with the node classes.
#pragma once

#include <cstdint>

#include "effect/core/qmx_core.h"

inline constexpr uint32_t QMX_TAG_COR_FORESTER = VoMakeTag("FEST");
inline constexpr uint32_t QMX_TAG_COR_FORESTER_ROOT = VoMakeTag("FSTR");
inline constexpr uint32_t QMX_TAG_COR_CODING = VoMakeTag("FSTC");
inline constexpr uint32_t QMX_TAG_COR_FEEL_ROOT = VoMakeTag("PFFR");
inline constexpr uint32_t QMX_TAG_COR_FEEL = VoMakeTag("PFFS");

// Shared shape of the built-in cores: owner, type id and tag; failed without an owner.
class QmxBuiltinCore : public QmxCore {
public:
    QmxBuiltinCore(QmxQuimbel* owner, int32_t topLevel, uint32_t typeId, uint32_t tag);

    uint32_t GetType() override { return m_TypeId; }
    void BeginFrame() override { m_FrameCounter++; }
    void Update() override {}
    void AdvanceTime() override {}
    void CheckEnd() override {}
    QmxQuimbel* MakeChildren(int32_t, int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    void KillChildrenOfIndex(int32_t, int32_t) override {}
    void KillChildren(int32_t) override {}

    QmxQuimbel* GetOwner() const { return m_Owner; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }

protected:
    QmxQuimbel* m_Owner;
    uint32_t m_TypeId;
    int32_t m_FrameCounter = 0;
};

class CorForester : public QmxBuiltinCore {
public:
    CorForester(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index,
                uint32_t typeId = 2, uint32_t tag = QMX_TAG_COR_FORESTER);
    static uint32_t TypeId() { return 2; }
};

class CorArbiter : public QmxBuiltinCore {
public:
    CorArbiter(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
    static uint32_t TypeId() { return 3; }
};

class CorForesterRoot : public CorForester {
public:
    CorForesterRoot(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
    static uint32_t TypeId() { return 4; }
};

class CorCoding : public CorForester {
public:
    CorCoding(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
    static uint32_t TypeId() { return 5; }
};

class CorFeel : public QmxBuiltinCore {
public:
    CorFeel(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index, uint32_t typeId = 7,
            uint32_t tag = QMX_TAG_COR_FEEL);
    static uint32_t TypeId() { return 7; }
};

class CorFeelRoot : public CorFeel {
public:
    CorFeelRoot(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
    static uint32_t TypeId() { return 6; }
};

QmxCore* CorForester_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorArbiter_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorForesterRoot_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorCoding_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorFeelRoot_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorFeel_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);

// Puts the six factories in the core dispatcher's direct table (ids 2 to 7); 1 when all went in.
int32_t QmxRegisterBuiltinCores();
