// The words a ranking name may not be: a general list and a short list each for the language
// settings 2 and 3. Every word is three characters of the name-entry keyboard.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr int32_t kBlockedGeneralCount = 91;
inline constexpr int32_t kBlockedLanguageCount = 3;

extern const char* const kBlockedGeneralWords[kBlockedGeneralCount];
// Index 0 for language setting 2, 1 for language setting 3.
extern const char* const kBlockedLanguageWords[2][kBlockedLanguageCount];

// The three-character name equals a word of the general list or, for language 2 or 3, of that
// language's list.
bool IsBlockedName(const char* name, int32_t language);

}  // namespace ui
