// The registry of AFS managers that VoAdxService updates, newest first. Ids are never 0.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class VoAfsManager;

class VoAdxSystemServer : public VoBase {
public:
    VoAdxSystemServer() = default;
    ~VoAdxSystemServer() override;

    // The new record goes to the head; 0 when it cannot be allocated.
    uint32_t Register(VoAfsManager* manager);
    void Unregister(uint32_t id);
    void UpdateAll();
    int32_t GetCount() const;
    // Seam for the id wrap.
    void SetNextId(uint32_t id) { m_NextId = id == 0 ? 1 : id; }

private:
    struct Record {
        VoAfsManager* manager;
        Record* next;
        uint32_t id;
    };

    uint32_t m_NextId = 1;
    Record* m_Records = nullptr;
};
