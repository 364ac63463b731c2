// The control's diagnostic text dump (not called by the game's frame).
#include "framework/base/vo_debug.h"
#include "framework/cri/vo_afs_manager.h"
#include "sound/movie/ml_sfd_analyze.h"
#include "sound/movie/ml_sfd_control.h"

namespace {

// The names are indexed by the MLSFD_SOUND values, 0 to 3; -1 or 4 gives "?". A new sound type
// needs a name here and a higher bound.
const char* DumpSoundName(int32_t type) {
    static const char* const kNames[] = {"ADX", "AHX", "DOLLBY", "MULTI"};
    return type >= 0 && type < 4 ? kNames[type] : "?";
}

}  // namespace

// Dump is not virtual, so the base part has to be called by name.
void MlSfdControl::Dump() const {
    MlSfdBase::Dump();
    VoPrintInfo("\n[mlsfd]-- control.\n");
    int32_t i = 0;
    for (const MlSfdEntry* e = m_Playlist; e != nullptr; e = e->next, ++i) {
        VoPrintInfo("\tfile[%d]", i);
        VoPrintInfo("\t\tmode ... %d", e->kind);
        // The kind decides which fields are filled; the partition manager is null in the other
        // kinds and must not be followed there.
        if (e->kind == MLSFD_ENTRY_FILE)
            VoPrintInfo("\t\tdir ... %s\n\t\tname ... %s\n\t\tpath ... %s", e->directory, e->fileName, e->path);
        else if (e->kind == MLSFD_ENTRY_AFS)
            VoPrintInfo("\t\tpartition ... %d\n\t\tfile no ... %d", e->partitionManager->GetPartitionId(), e->fileNumber);
        else
            VoPrintInfo("\t\taddr ... %p\n\t\tsize ... %d", e->data, e->size);
    }
    VoPrintInfo("\tsound type ... %s", DumpSoundName(m_SoundType));
    // The line is left out until the analysis has a result.
    if (const MwsfdHdrInf* r = m_Analyzer != nullptr ? m_Analyzer->GetResult() : nullptr)
        VoPrintInfo("\tanalyze ... playable %d type %d %dx%d fps %d frames %d audio %d Hz %d ch", r->playable, r->ftype,
                    r->width, r->height, r->fps, r->frmnum, r->a_sfreq, r->a_nch);
    // These are the values of the last Start, or zeros before the first. The work address is null
    // when the kit allocates for itself.
    VoPrintInfo("\tparam ... type %d bps %d %dx%d pool %d stm %d work %p/%d compo %d buf %d", m_Params.ftype,
                m_Params.max_bps, m_Params.max_width, m_Params.max_height, m_Params.nfrm_pool_wk, m_Params.max_stm,
                static_cast<void*>(m_Params.work), m_Params.wksize, m_Params.compo_mode, m_Params.buf_fmt);
    VoPrintInfo("\tpause ... %d\n\taudio ch ... %d\n\tvideo ch ... %d", IsPaused(), m_AudioChannel, m_VideoChannel);
}
