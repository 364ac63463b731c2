#include "platform/win32/kernel_object.h"

#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace win32::detail {

namespace {

struct Registry {
    std::mutex mutex;
    uintptr_t nextKey = 0x40;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> handles;
    std::unordered_map<std::string, std::weak_ptr<KernelObject>> names;
};

// Never destroyed: threads still running at exit may close their handles late.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

bool KernelObject::Wait(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto signalled = [this] { return IsSignalled(); };
    ++m_Waiters;
    bool woken = true;
    if (timeoutMs == INFINITE) {
        m_Changed.wait(lock, signalled);
    } else {
        woken = m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
    }
    --m_Waiters;
    if (!woken) return false;
    Consume();
    return true;
}

HANDLE CreateHandle(std::shared_ptr<KernelObject> object, LPCSTR name, bool* created) {
    if (created != nullptr) *created = true;
    if (object == nullptr) return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (name != nullptr && name[0] != '\0') {
        std::weak_ptr<KernelObject>& slot = registry.names[name];
        if (std::shared_ptr<KernelObject> existing = slot.lock()) {
            if (created != nullptr) *created = false;
            const KernelObject& found = *existing;
            const KernelObject& asked = *object;
            if (typeid(found) != typeid(asked)) return nullptr;
            object = std::move(existing);
        } else {
            slot = object;
        }
    }
    // Handle values are multiples of four and never reused, so a stale handle stays invalid.
    uintptr_t key = registry.nextKey++ << 2;
    registry.handles.emplace(key, std::move(object));
    return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<KernelObject> LookUpHandle(HANDLE handle) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == registry.handles.end() ? nullptr : it->second;
}

bool CloseRegisteredHandle(HANDLE handle) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.handles.erase(reinterpret_cast<uintptr_t>(handle)) == 0) return false;
    // A name lives as long as some handle (or a running wait) keeps its object.
    std::erase_if(registry.names, [](const auto& entry) { return entry.second.expired(); });
    return true;
}

}  // namespace win32::detail
