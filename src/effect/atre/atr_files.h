// Entry points of the attribute tools: trees loaded from and saved to binary and text files, an
// instance skeleton built from member definitions, and text values expanded as paths. Every path
// goes through AtrExpandPath. Failures return null or 0 with nothing left allocated.
#pragma once

#include <cstdint>

class AtrNode;
class QmString;

// Member kinds of the template builder.
inline constexpr int32_t ATR_MEMBER_NUMBER = 0;
inline constexpr int32_t ATR_MEMBER_STRING = 1;
inline constexpr int32_t ATR_MEMBER_POINTER = 2;
inline constexpr int32_t ATR_MEMBER_STRUCTURE = 3;
inline constexpr int32_t ATR_MEMBER_ARRAY_SIZE = 4;

// The out size is the file's size on success, else 0.
AtrNode* AtrLoadBinaryFile(const char* path, uint32_t* size);
int32_t AtrSaveBinaryFile(AtrNode* node, const char* path, int32_t scramble, void* buffer, uint32_t capacity);
uint32_t AtrGetBinarySize(AtrNode* node);
// The definitions (an enumeration header) are read first when their path is given; on failure the
// parser's messages are copied into the error text when one is given.
AtrNode* AtrLoadTextFile(const char* path, const char* definitions, QmString* errors);
AtrNode* AtrParseText(const char* text, const char* definitions);
// The plain form; 0 for a null node or path.
int32_t AtrSaveTextFile(AtrNode* node, const char* path);

// Compiles with alignment 32 and writes the output to the file; a given tag replaces the first
// four bytes (its most significant byte first). Without output the compiler's messages go to the
// error text. The file write's result, or 0.
int32_t AtrCompileFile(AtrNode* node, AtrNode* definitions, const char* path, const uint32_t* tag, QmString* errors,
                       int32_t scramble);

// 1 when some member could not be represented.
int32_t AtrBuildTemplate(AtrNode* definition, AtrNode* instance);
int32_t AtrMemberKind(const char* type);
// Every text attribute and text data item of the subtree replaced by its expanded path.
void AtrExpandStringValues(AtrNode* node);
AtrNode* AtrCreateNode(AtrNode* parent, const char* name);
void AtrDestroyNode(AtrNode* node);
