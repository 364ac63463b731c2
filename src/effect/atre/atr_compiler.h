// AtrCompiler turns an instance tree into binary structures a loader uses in place. Each node
// becomes a record laid out by the structure definition of its name (a list of typed members);
// texts, data blocks and whole files go into areas behind the records; every pointer is stored
// as an offset from the "ATRB" chunk and listed in the "POF0" chunk that follows it. Files named
// by file-index members are gathered in a file list whose "FILS" image accompanies the output.
//
// Output (A = alignment; headers and pointer slots little-endian, member values in the order of
// QmxGetByteOrder):
//    0       "ATRB"                    4  payload size P (a multiple of A)
//    8       H = align(32)            12  0; 16: 1 when scrambled, 28: the key
//    H       records in write-walk order, S bytes (the measured size rounded up to A)
//    H + S   texts, zero-terminated, each once, in order of first use; zeros up to A
//            data blocks, each padded to A; zeros up to A
//            whole files, each padded to A; zeros up to A (end of P)
//    H + P   "POF0" chunk (size raised so that the next chunk starts at a multiple of A)
//            "EOFC"
// Member sizes: POINTER 4 per element (an array below 1 reserves one per child that has a
// record), STRING 4 per element, SINT/UINT/COLOR_ARGB "size" per element, FLOAT 4 per element,
// DATA_SIZE, FILE_INDEX, FILE_SIZE and ARRAY_SIZE 4, embedded structures their own records.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/core/qm_string.h"
#include "effect/core/qmx_base.h"

class AtrData;
class AtrNode;
class QmVariant;
class QmxFileList;
class QmxPofControl;

inline constexpr uint32_t ATR_TAG_COMPILER = VoMakeTag("ATRC");

// Error kinds of AtrCompiler::ReportError.
inline constexpr int32_t ATR_COMPILE_NO_STRUCTURE = 0;
inline constexpr int32_t ATR_COMPILE_NOT_FOUND = 1;
inline constexpr int32_t ATR_COMPILE_NO_ARRAY_NODE = 2;
inline constexpr int32_t ATR_COMPILE_FILE_NOT_OPENED = 3;
inline constexpr int32_t ATR_COMPILE_NO_FILE_NAME = 4;
inline constexpr int32_t ATR_COMPILE_NO_LINK = 5;
inline constexpr int32_t ATR_COMPILE_NO_NAME = 6;
inline constexpr int32_t ATR_COMPILE_NO_SIZE = 7;
inline constexpr int32_t ATR_COMPILE_NO_MEMORY = 8;
inline constexpr int32_t ATR_COMPILE_POINTER_OVERFLOW = 9;

class AtrCompiler : public QmxBase {
public:
    AtrCompiler();
    ~AtrCompiler() override;
    AtrCompiler(const AtrCompiler&) = delete;
    AtrCompiler& operator=(const AtrCompiler&) = delete;

    // 1 on success, 0 on failure (no output). Every run starts from empty areas and entries.
    int32_t Compile(AtrNode* instance, AtrNode* definitions, int32_t scramble, uint32_t alignment);
    const void* GetOutput() const { return m_Output; }
    void* GetOutput() { return m_Output; }
    uint32_t GetOutputSize() const { return m_OutputSize; }
    const QmString& GetErrorText() const { return m_ErrorText; }
    QmxFileList* GetFileList() const { return m_FileList; }
    const void* GetFileListImage() const;
    uint32_t GetFileListImageSize() const;
    // 0 none, 1 byte-reversed, 2 rotated right by 8, 3 packed into 16 bits.
    void SetColorMode(uint32_t mode) { m_ColorMode = mode; }
    // Below 1 floats are stored as their bits, else as fixed point with that many fraction bits.
    void SetFixedPointBits(int32_t bits) { m_FixedPointBits = bits; }

    static uint32_t ConvertColor(uint32_t mode, uint32_t value);

    // One member definition, read once per use.
    struct Member {
        AtrNode* node;
        const char* type;  // "" when missing
        const char* name;  // null when missing
        const char* link;  // null when missing
        const char* target;
        const char* convert;
        const char* arrayText;  // "array" as text (ARRAY_SIZE names its array node)
        const AtrData* fallback;  // the "default" value, or null
        int32_t array;
        int32_t size;  // -1 when missing
        bool hasType;
    };

private:
    struct stStringList {
        QmString text;
        uint32_t length;
        int64_t offset;  // -1 until written
        stStringList* next;
    };
    struct stFileList {
        QmString name;
        uint32_t size;  // rounded up to the alignment
        int64_t offset;
        stFileList* next;
    };

    void ResetRun();
    void FreeEntries();
    void ReleaseRun();
    bool Fail();
    void ReportError(int32_t kind, const char* text, const char* text2 = nullptr);

    // Definitions and member reading.
    AtrNode* FindDefinition(const AtrNode* node) const;
    Member ReadMember(AtrNode* member) const;
    static bool IsMemberNode(const AtrNode* node);
    // A type that names another structure rather than a value kind.
    static bool IsEmbedded(const Member& member);
    // SINT, UINT, FLOAT and COLOR_ARGB with more than one element: their child gives the items.
    static bool IsValueArray(const Member& member);
    // Bytes the member takes in the node's record; -1 after reporting a missing setting.
    int64_t MemberSize(const AtrNode* node, const Member& member);
    uint32_t PointerSlots(const AtrNode* node, const Member& member) const;
    static uint32_t RecordChildCount(const AtrNode* node);
    static int32_t ElementCount(const Member& member);
    // The text of a STRING member's element (its default, or "", when there is none).
    bool ChooseText(AtrNode* node, const Member& member, int32_t element, QmString* text);
    // The nodes whose ATRC_FILE names the files of a FILE pointer; false when one is missing.
    bool FileNodes(AtrNode* node, const Member& member, uint32_t capacity, std::vector<AtrNode*>* out);
    AtrNode* FindEmbedded(const AtrNode* node, const Member& member) const;
    AtrNode* EmbeddedArrayNode(AtrNode* node, const Member& member) const;
    int32_t EmbeddedCount(const AtrNode* arrayNode, const Member& member) const;
    // Sets the transient "written inline" mark: the walks then give the node no record.
    static void MarkInline(AtrNode* node);

    // Measuring.
    bool MeasureTree(AtrNode* node, uint64_t* total);
    // The record's bytes with its embedded records; -1 on failure. With registerAreas the texts,
    // blocks and files are registered and the embedded and value-array children marked.
    int64_t MeasureNode(AtrNode* node, bool registerAreas);
    bool RegisterString(const QmString& text);
    bool RegisterFile(const char* name);
    stFileList* FindFileEntry(const char* name) const;

    // Writing.
    bool WriteTree(uint32_t* address, AtrNode* node);
    // Bytes written, -1 on failure.
    int64_t WriteNode(uint32_t address, AtrNode* node);
    int64_t WriteMember(uint32_t at, AtrNode* node, const Member& member, const char** lastFile);
    void WriteScalar(uint8_t* out, const QmVariant* value, const Member& member, const char* castType,
                     int32_t elementSize);
    int64_t WriteStringOnce(const QmString& text);
    // The block's offset in the data area (advanced by its size rounded up to the alignment).
    int64_t CopyDataBlock(const void* data, uint32_t length);
    int64_t WriteFileOnce(const char* name);
    uint32_t FileSizeOf(const char* name) const;
    uint8_t* Bytes(uint64_t offset, uint64_t count, uint64_t limit);
    void PutWord(uint32_t at, uint32_t value);

    // Linking.
    bool LinkTree(uint32_t* address, AtrNode* node);
    int64_t LinkNode(uint32_t address, AtrNode* node);
    bool LinkPointer(uint32_t at, AtrNode* node, const Member& member, uint32_t slots);
    AtrNode* PointerTarget(AtrNode* node, const Member& member, uint32_t* stride);
    bool Register(uint32_t at);
    int64_t RecordOffset(const AtrNode* node) const;

    AtrNode* m_Definitions = nullptr;
    AtrNode* m_Instance = nullptr;
    QmxPofControl* m_Pof = nullptr;
    stStringList* m_Strings = nullptr;
    stFileList* m_Files = nullptr;
    QmxFileList* m_FileList = nullptr;
    uint8_t* m_Output = nullptr;
    uint32_t m_OutputSize = 0;
    uint64_t m_StringCursor = 0;
    uint64_t m_DataCursor = 0;
    uint64_t m_FileCursor = 0;
    uint64_t m_HeaderSize = 0;
    uint64_t m_RecordBytes = 0;
    uint64_t m_StringBytes = 0;
    uint64_t m_DataBytes = 0;
    uint64_t m_FileBytes = 0;
    uint64_t m_StringAreaOffset = 0;
    uint64_t m_DataAreaOffset = 0;
    uint64_t m_FileAreaOffset = 0;
    uint32_t m_ColorMode = 0;
    uint32_t m_Alignment = 16;
    int32_t m_FixedPointBits = 0;
    uint8_t* m_Image = nullptr;
    uint64_t m_ImageSize = 0;
    QmString m_ErrorText;
    bool m_RunFailed = false;
};

// Round half away from zero of value × 2^bits, as a 32-bit integer.
int32_t AtrFloatToFixed(float value, int32_t bits);
// Swap when QmxGetByteOrder answers 1.
uint16_t AtrSwap16IfBigEndian(uint16_t value);
uint32_t AtrSwap32IfBigEndian(uint32_t value);
float AtrSwapFloatIfBigEndian(float value);
void AtrSwap32(uint32_t* value);
void AtrSwapFloat(float* value);
