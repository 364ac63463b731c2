// The data creator and release pattern of the resource essences: the data is checked, a new
// object is loaded from it, and a load that leaves the object failed deletes it.
#pragma once

#include <cstdint>

template <class T>
void* EscMakeResourceObject(void* data, uint32_t size, bool (*accepts)(const void*, uint32_t)) {
    if (!accepts(data, size)) return nullptr;
    T* object = new T();
    if (object == nullptr) return nullptr;
    object->LoadFromData(data, size);
    if (object->IsFailed()) {
        delete object;
        return nullptr;
    }
    return object;
}

template <class T>
int32_t EscDropResourceObject(void* object, void* data, uint32_t size, bool (*accepts)(const void*, uint32_t)) {
    if (!accepts(data, size)) return 0;
    delete static_cast<T*>(object);
    return 1;
}
