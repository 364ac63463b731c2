// What the stage scripts' named constants read of a bank file: its entries' kinds and, for a
// sound-effect bank, the cues of its sheet; an accepted summary's cue names are all read.
#include <string>
#include <vector>

#include "datakit/bank_writer.h"
#include "datakit/cue_sheet_bank.h"
#include "datakit/cue_sheet_writer.h"
#include "fuzz_target.h"
#include "script/constants/script_constant_data.h"

namespace fuzz_script_bank_summary {

using testsupport::BankImage;
using testsupport::MakeChunk;

std::vector<FuzzSeed> Seeds() {
    BankImage kinds({{MakeChunk("KCAM", {1, 2, 3, 4}), MakeChunk("KMAT", {}), {}, MakeChunk("KMDL", {5})},
                     {MakeChunk("KMOT", {6, 7}), MakeChunk("FILS", {}, 32), MakeChunk("KTEX", {8})}});
    testsupport::CueSheetSpec sheet = testsupport::ConstantCueSheet(9000, 120, 16);
    sheet.cues[0].name = "IDLE";
    testsupport::CueSpec run = sheet.cues[0];
    run.id = 9001;
    run.name = "RUN";
    sheet.cues.push_back(run);
    BankImage sound(testsupport::CueSheetBankLists(testsupport::BuildCueBlock(testsupport::BuildCueSheet(sheet))));
    return {{"kinds.bin", kinds.bytes()}, {"cue_sheet.bin", sound.bytes()}};
}

void Run(const uint8_t* data, size_t size) {
    for (bool soundEffects : {false, true}) {
        ScriptBankSummary summary;
        std::string error;
        if (!ScriptBankSummary_Read(data, size, soundEffects, &summary, &error)) continue;
        volatile size_t sink = 0;
        for (const ScriptBankSummary::Cue& cue : summary.cues) sink = sink + cue.name.size() + cue.number;
    }
}

}  // namespace fuzz_script_bank_summary

VO_FUZZ_TARGET(script_bank_summary)
