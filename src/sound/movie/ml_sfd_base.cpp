/*
 * Keeps each movie object registered with the movie server for its lifetime and runs the countdown
 * that follows a release.
 */
#include "sound/movie/ml_sfd_base.h"

#include "framework/base/vo_debug.h"
#include "sound/movie/ml_sfd_server.h"

MlSfdBase::MlSfdBase() {
    m_Tag = MLSFD_TAG_BASE;
    if (MlSfdServer_Register(this) == 0) AddFlags(VO_FLAG_FAILED);
}

MlSfdBase::~MlSfdBase() {
    if (m_Ttl >= 0) VoPrintWarning("[mlsfd]war: TTL doesn't pass.<%d>\n", m_Ttl);
    MlSfdServer_Unregister(this);
    m_Tag = VO_TAG_DEAD;
}

void MlSfdBase::Release() {
    Stop();
    ReleaseFrameResources();
    AddFlags(MLSFD_FLAG_RELEASE);
}

// From the default count of 0, the first step after a release gives -1 and true; a count of 2
// needs three steps.
bool MlSfdBase::StepCountdown() {
    if (GetFlags() & MLSFD_FLAG_RELEASE) --m_Ttl;
    return m_Ttl < 0;
}

void MlSfdBase::Dump() const {
    VoPrintInfo("\n[mlsfd]-- base.\n");
    VoPrintInfo("\tID  ... %u", uint32_t(m_Id));
    VoPrintInfo("\tTTL ... %d", m_Ttl);
}
