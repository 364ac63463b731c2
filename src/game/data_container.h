// CDataContainer: a plain data container ("DCNT") over a bank entry that the bank only holds.
#pragma once

#include <cstdint>

#include "scenegfx/container/ka_container.h"

inline constexpr uint32_t KA_TAG_DATA_CONTAINER = VoMakeTag("DCNT");

class CDataContainer : public KaContainer {
public:
    // Copies blockSize bytes of data (the caller checked them against the image).
    CDataContainer(const void* data, uint32_t blockSize);
    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}
    int32_t QueryState() override { return 0; }
    // Bytes of the copy (0 when no block was kept).
    uint32_t GetBlockSize() const { return GetDataBlock() != nullptr ? m_BlockSize : 0; }

private:
    uint32_t m_BlockSize;
};
