// The calls an area makes into a neighbour that registers itself later (or a test's recording
// fake): the registered target while there is one, else the call set's own no-manager answers.
#pragma once

template <class Calls>
class NeighbourCalls {
public:
    // Constant-initialised, so calls made while other files' statics start already work.
    constexpr NeighbourCalls() = default;
    // Null restores the no-manager answers.
    void Set(Calls* calls) { m_Current = calls != nullptr ? calls : &m_NoManager; }
    Calls* operator->() const { return m_Current; }
    // The registered target, or the call set's own answers.
    Calls* Get() const { return m_Current; }

private:
    Calls m_NoManager;
    Calls* m_Current = &m_NoManager;
};
