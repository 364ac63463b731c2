/*
 * Lets the base class take the block, then sets the tag.
 */
#include "game/data_container.h"

CDataContainer::CDataContainer(const void* data, uint32_t blockSize)
    : KaContainer(data, blockSize), m_BlockSize(blockSize) {
    m_Tag = KA_TAG_DATA_CONTAINER;
}
