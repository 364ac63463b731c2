// The resident banks the boot loads: the subtitle sets with their contents, every other one a
// valid, empty container.
#include "datakit/bank_writer.h"
#include "game/bank_names.h"
#include "sample_data/sample_set.h"

namespace sampledata {

void WriteResidentBanks(SampleWriter& out) {
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        if (Bank_GetResidency(bank) > BANK_RESIDENCY_MAX_RESIDENT) continue;
        // One list holding one empty entry: the smallest container the builder writes.
        const testsupport::BankLists lists =
            IsSubtitleBank(bank) ? SubtitleBankLists(bank) : testsupport::BankLists{{std::vector<uint8_t>{}}};
        const testsupport::BankImage image(lists);
        out.Write(std::string("fs/bank/") + Bank_GetName(bank) + ".bnk", image.bytes());
    }
}

}  // namespace sampledata
