// Binds an extra leading argument to a plain callback without generating code: each callback
// signature has a fixed pool of trampolines, one compiled function per pool slot, and a thunk owns
// one slot while it is allocated. The trampoline of slot I reads slot I's binding and calls its
// target with the bound value in front of the caller's arguments. Main thread only.
//
// Two bindings live side by side in one slot, as two callbacks of one owner:
//   BuildWithArgument (value, target)  ->  callback(args...) calls target(value, args...)
//   BuildForHumanoid  (form, target)   ->  callback(args...) calls target(form, args...)
// A callback stays valid until the thunk is freed; a call through a freed or unbuilt slot is
// reported and returns a value-initialised result instead of jumping anywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

inline constexpr size_t CALLBACK_THUNK_POOL_SIZE = 256;

namespace callback_thunk_detail {

void ReportPoolExhausted(size_t capacity);
void ReportNotAllocated();
void ReportNullTarget();
void ReportUnboundCall();

}  // namespace callback_thunk_detail

template <typename Signature>
class CallbackThunk;

template <typename R, typename... Args>
class CallbackThunk<R(Args...)> {
public:
    using Callback = R (*)(Args...);
    using ArgumentTarget = R (*)(uintptr_t value, Args...);
    using HumanoidTarget = R (*)(void* form, Args...);

    CallbackThunk() = default;
    ~CallbackThunk() { Free(); }
    CallbackThunk(const CallbackThunk&) = delete;
    CallbackThunk& operator=(const CallbackThunk&) = delete;

    // Claims a free pool slot; false (reported) when every slot of this signature is in use.
    // An allocated thunk keeps its slot.
    bool Allocate() {
        if (m_Slot >= 0) return true;
        for (size_t i = 0; i < CALLBACK_THUNK_POOL_SIZE; ++i) {
            if (!s_Slots[i].inUse) {
                s_Slots[i] = Slot{};
                s_Slots[i].inUse = true;
                m_Slot = static_cast<int32_t>(i);
                return true;
            }
        }
        callback_thunk_detail::ReportPoolExhausted(CALLBACK_THUNK_POOL_SIZE);
        return false;
    }

    // Returns the slot; callbacks built from it stop reaching their targets.
    void Free() {
        if (m_Slot < 0) return;
        s_Slots[static_cast<size_t>(m_Slot)] = Slot{};
        m_Slot = -1;
    }

    bool IsAllocated() const { return m_Slot >= 0; }

    // Null (reported) when the thunk is not allocated or target is null.
    Callback BuildWithArgument(uintptr_t value, ArgumentTarget target) {
        Slot* slot = SlotForBuild(target != nullptr);
        if (!slot) return nullptr;
        slot->value = value;
        slot->argumentTarget = target;
        return kArgumentEntries[static_cast<size_t>(m_Slot)];
    }

    Callback BuildForHumanoid(void* form, HumanoidTarget target) {
        Slot* slot = SlotForBuild(target != nullptr);
        if (!slot) return nullptr;
        slot->form = form;
        slot->humanoidTarget = target;
        return kHumanoidEntries[static_cast<size_t>(m_Slot)];
    }

private:
    struct Slot {
        bool inUse = false;
        uintptr_t value = 0;
        ArgumentTarget argumentTarget = nullptr;
        void* form = nullptr;
        HumanoidTarget humanoidTarget = nullptr;
    };

    Slot* SlotForBuild(bool hasTarget) {
        if (m_Slot < 0) {
            callback_thunk_detail::ReportNotAllocated();
            return nullptr;
        }
        if (!hasTarget) {
            callback_thunk_detail::ReportNullTarget();
            return nullptr;
        }
        return &s_Slots[static_cast<size_t>(m_Slot)];
    }

    static R UnboundResult() {
        callback_thunk_detail::ReportUnboundCall();
        if constexpr (!std::is_void_v<R>) return R{};
    }

    template <size_t I>
    static R CallWithArgument(Args... args) {
        const Slot& slot = s_Slots[I];
        if (!slot.argumentTarget) return UnboundResult();
        return slot.argumentTarget(slot.value, std::forward<Args>(args)...);
    }

    template <size_t I>
    static R CallForHumanoid(Args... args) {
        const Slot& slot = s_Slots[I];
        if (!slot.humanoidTarget) return UnboundResult();
        return slot.humanoidTarget(slot.form, std::forward<Args>(args)...);
    }

    template <size_t... I>
    static constexpr std::array<Callback, sizeof...(I)> ArgumentEntries(std::index_sequence<I...>) {
        return {&CallWithArgument<I>...};
    }

    template <size_t... I>
    static constexpr std::array<Callback, sizeof...(I)> HumanoidEntries(std::index_sequence<I...>) {
        return {&CallForHumanoid<I>...};
    }

    static inline std::array<Slot, CALLBACK_THUNK_POOL_SIZE> s_Slots{};
    static constexpr std::array<Callback, CALLBACK_THUNK_POOL_SIZE> kArgumentEntries =
        ArgumentEntries(std::make_index_sequence<CALLBACK_THUNK_POOL_SIZE>{});
    static constexpr std::array<Callback, CALLBACK_THUNK_POOL_SIZE> kHumanoidEntries =
        HumanoidEntries(std::make_index_sequence<CALLBACK_THUNK_POOL_SIZE>{});

    int32_t m_Slot = -1;
};
