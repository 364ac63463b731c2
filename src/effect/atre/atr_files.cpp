/*
 * Moves attribute trees between memory and files, and offers small helpers for making nodes and
 * expanding their strings. Loads go from file to a heap buffer to AtrConverter, or through
 * AtrParser for text, and the caller receives the tree. The binary save and the compile step build
 * their output in memory first and open the target only once that has worked, so a failed
 * conversion never reaches the file. Code that opens a QmxFile here waits for it with
 * atr::WaitUntilIdle before using it. No state is kept between calls.
 */
#include "effect/atre/atr_files.h"

#include "effect/atre/atr_compiler.h"
#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_file_wait.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_parser.h"
#include "effect/atre/atr_path.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_heap.h"

namespace {

constexpr char kAtrFilesSource[] = "atr_files";

}  // namespace

AtrNode* AtrLoadBinaryFile(const char* path, uint32_t* size) {
    // Cleared first so that each early return below leaves 0 in the caller's size.
    if (size != nullptr) *size = 0;
    QmString expanded;
    QmxFile file(AtrExpandPath(expanded, path).CStr());
    const uint32_t length = atr::WaitUntilIdle(file) ? file.GetSize() : 0;
    // Computed in 64 bits because one byte is added for the terminator: a length of 0xFFFFFFFF
    // gives 0x100000000, which the next check rejects, where 32 bits would wrap to 0.
    const uint64_t bytes = uint64_t{length} + 1;
    if (length == 0 || bytes > UINT32_MAX) return nullptr;
    void* buffer = QmxWorkAlloc(static_cast<uint32_t>(bytes), 16, kAtrFilesSource, __LINE__);
    if (buffer == nullptr) return nullptr;
    AtrNode* tree = nullptr;
    if (file.Read(buffer, 0, length) > 0 && !file.IsFailed()) {
        // The terminator goes into the extra byte, and the length given to the converter does not
        // count it.
        static_cast<char*>(buffer)[length] = '\0';
        AtrConverter converter;
        tree = converter.FromBinary(static_cast<QmxChunkHeader*>(buffer), length);
    }
    // Freed whether or not the read and conversion worked; a returned tree outlives this buffer.
    QmxWorkFree(buffer, kAtrFilesSource, __LINE__);
    if (tree != nullptr && size != nullptr) *size = length;
    return tree;
}

int32_t AtrSaveBinaryFile(AtrNode* node, const char* path, int32_t scramble, void* buffer, uint32_t capacity) {
    if (node == nullptr || path == nullptr) return 0;
    AtrConverter converter;
    // Both the result and the output pointer must be good before the path is even expanded.
    if (converter.ToBinary(node, scramble, buffer, capacity) == 0 || converter.GetOutput() == nullptr) return 0;
    QmString expanded;
    QmxFile file(AtrExpandPath(expanded, path).CStr());
    if (!atr::WaitUntilIdle(file)) return 0;
    const int32_t written = file.Write(converter.GetOutput(), converter.GetOutputSize());
    return written > 0 && !file.IsFailed() ? written : 0;
}

int32_t AtrCompileFile(AtrNode* node, AtrNode* definitions, const char* path, const uint32_t* tag, QmString* errors,
                       int32_t scramble) {
    if (node == nullptr || definitions == nullptr || path == nullptr) return 0;
    AtrCompiler compiler;
    if (compiler.IsFailed() && compiler.GetFileList() == nullptr) return 0;
    if (compiler.Compile(node, definitions, scramble, 32) == 0 || compiler.GetOutput() == nullptr) {
        // Messages are copied only when compiling gives no output; a later file failure returns 0
        // and leaves the error text alone.
        if (errors != nullptr) errors->AssignString(compiler.GetErrorText());
        return 0;
    }
    auto* output = static_cast<uint8_t*>(compiler.GetOutput());
    if (tag != nullptr) {
        // Shifts of 24, 16, 8 and 0 make the byte order independent of the machine: tag 0x41424344
        // is stored as 41 42 43 44. This changes the compiler's own output, so it has to come
        // before the write.
        for (int i = 0; i < 4; ++i) output[i] = static_cast<uint8_t>(*tag >> (24 - 8 * i));
    }
    QmString expanded;
    QmxFile file(AtrExpandPath(expanded, path).CStr());
    if (!atr::WaitUntilIdle(file)) return 0;
    const int32_t written = file.Write(output, compiler.GetOutputSize());
    return written > 0 && !file.IsFailed() ? written : 0;
}

uint32_t AtrGetBinarySize(AtrNode* node) {
    if (node == nullptr) return 0;
    AtrConverter converter;
    return converter.GetBinarySize(node);
}

AtrNode* AtrLoadTextFile(const char* path, const char* definitions, QmString* errors) {
    AtrParser parser;
    if (parser.IsFailed()) return nullptr;
    if (definitions != nullptr) parser.LoadDefinitions(definitions);
    AtrNode* tree = parser.LoadText(path);
    if (tree == nullptr && errors != nullptr) errors->AssignString(parser.GetErrorText());
    return tree;
}

// Like AtrLoadTextFile but for text already in memory, and a failure gives null without any
// messages.
AtrNode* AtrParseText(const char* text, const char* definitions) {
    AtrParser parser;
    if (parser.IsFailed()) return nullptr;
    if (definitions != nullptr) parser.LoadDefinitions(definitions);
    return parser.ParseText(text, nullptr);
}

int32_t AtrSaveTextFile(AtrNode* node, const char* path) {
    if (node == nullptr || path == nullptr) return 0;
    AtrParser parser;
    return parser.SaveText(node, path, 0);
}

// Goes through AtrNewNode so that the addition is recorded when the parent is recording.
AtrNode* AtrCreateNode(AtrNode* parent, const char* name) {
    return AtrNewNode(parent, name);
}

void AtrDestroyNode(AtrNode* node) {
    AtrDeleteNode(node, nullptr);
}

// Strings are rewritten in place, other types are skipped. The recursion goes down through
// children only, so siblings of the starting node stay as they are.
void AtrExpandStringValues(AtrNode* node) {
    if (node == nullptr) return;
    QmString expanded;
    for (AtrAttribute* attribute = node->GetAttribute(0); attribute != nullptr; attribute = attribute->GetNext()) {
        if (attribute->GetType() != QM_VARIANT_STRING) continue;
        AtrExpandPath(expanded, attribute->GetString());
        attribute->GetValue()->SetStringObject(expanded);
    }
    for (AtrData* item = node->GetData(0); item != nullptr; item = item->GetNext()) {
        if (item->GetType() != QM_VARIANT_STRING) continue;
        AtrExpandPath(expanded, item->GetString());
        item->SetStringObject(expanded);
    }
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext()) AtrExpandStringValues(child);
}
