#include "framework/base/vo_base.h"

VoBase::VoBase() : m_Tag(VO_TAG_BASE), m_Flags(0), m_LastError(0), m_Reserved(0) {}

VoBase::~VoBase() {
    // Written through a volatile lvalue: a store to an object whose lifetime ends would otherwise
    // be dropped, and the "DEAD" tag is what a stale pointer must show.
    *static_cast<volatile uint32_t*>(&m_Tag) = VO_TAG_DEAD;
}

uint32_t VoGetTagValue(const VoBase* object) {
    uint32_t tag = object->GetTag();
    return (tag & 0xFFu) << 24 | (tag & 0xFF00u) << 8 | (tag & 0xFF0000u) >> 8 | tag >> 24;
}
