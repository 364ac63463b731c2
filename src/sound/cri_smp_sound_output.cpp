#include "sound/cri_smp_sound_output.h"

#include "sound/cri_smp_sound_output_dummy.h"
#include "sound/cri_smp_sound_output_xaudio2.h"

namespace zo {
namespace {

bool g_ThreadsRun = true;

}  // namespace

void SetOutputThreadsForTest(bool run) {
    g_ThreadsRun = run;
}

bool OutputThreadsRun() {
    return g_ThreadsRun;
}

}  // namespace zo

CriSmpSoundOutput* CriSmpSoundOutput_Create() {
    if (CriSmpSoundOutput* output = CriSmpSoundOutputXAudio2::Create()) return output;
    return CriSmpSoundOutputDummy::Create();
}
