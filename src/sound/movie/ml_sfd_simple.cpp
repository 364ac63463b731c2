/*
 * Builds a movie object from an archive entry, a memory block or a named file; a refused entry
 * shows only in the failed flag.
 */
#include "sound/movie/ml_sfd_simple.h"

MlSfdSimple::MlSfdSimple(VoAfsManager* partitionManager, int32_t fileNumber) {
    m_Tag = MLSFD_TAG_WORK;
    if (AddAfs(partitionManager, fileNumber) == 0) AddFlags(VO_FLAG_FAILED);
}

MlSfdSimple::MlSfdSimple(const void* data, int32_t size) {
    m_Tag = MLSFD_TAG_WORK;
    if (AddMemory(data, size) == 0) AddFlags(VO_FLAG_FAILED);
}

MlSfdSimple::MlSfdSimple(const char* directory, const char* fileName) {
    m_Tag = MLSFD_TAG_WORK;
    if (AddFile(directory, fileName) == 0) AddFlags(VO_FLAG_FAILED);
}
