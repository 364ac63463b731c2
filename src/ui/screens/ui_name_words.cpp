#include "ui/screens/ui_name_words.h"

#include <cstring>

namespace ui {

// Profanity, slurs and their digit spellings in the languages the cabinet is set up for.
const char* const kBlockedGeneralWords[kBlockedGeneralCount] = {
    "ASS", "A55", "AS5", "4SS", "FUK", "FUC", "FCK", "FKN", "FKU", "FUX", "FUQ", "FXK", "FVK",
    "PHK", "SHT", "SH1", "CRP", "DIK", "DIC", "D1K", "D1C", "DCK", "COK", "C0K", "CUM", "CUN",
    "CNT", "KNT", "TIT", "T1T", "TTS", "TWT", "JIZ", "J1Z", "JZZ", "PIS", "P1S", "PSS", "FAG",
    "F4G", "FGT", "HOE", "H0E", "WHR", "SLT", "SL7", "NIG", "N1G", "NGR", "NGA", "KYS", "RPE",
    "SEX", "S3X", "SXY", "XXX", "PRN", "P0R", "KKK", "NAZ", "N4Z", "HTL", "H8R", "WTF", "STD",
    "PNS", "P3N", "VAG", "V4G", "BCH", "B1C", "ARS", "FIK", "FIC", "BKA", "AHO", "KSO", "UNK",
    "CHN", "MNK", "SHN", "CUL", "MRD", "PUT", "SBL", "SIB", "TMD", "NMB", "CNM", "MLB", "WBD",
};

// Italian (setting 2) and Spanish (setting 3) words that are harmless in the other languages.
const char* const kBlockedLanguageWords[2][kBlockedLanguageCount] = {
    {"CAZ", "STR", "VAF"},
    {"PTA", "PNJ", "VRG"},
};

bool IsBlockedName(const char* name, int32_t language) {
    for (const char* word : kBlockedGeneralWords) {
        if (std::strncmp(name, word, 3) == 0) return true;
    }
    if (language != 2 && language != 3) return false;
    for (const char* word : kBlockedLanguageWords[language - 2]) {
        if (std::strncmp(name, word, 3) == 0) return true;
    }
    return false;
}

}  // namespace ui
