// The parser's life, and reading and writing text files.
#include "effect/atre/atr_parser.h"

#include <chrono>
#include <thread>

#include "effect/atre/atr_def_analyzer.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_path.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_heap.h"

namespace {

// Moves attribute trees between text files and memory in one piece: LoadText reads the whole file
// and hands it to ParseText, SaveText lets ToText build the full text before it opens the file.
// Both expand the path first and wait for a busy file. m_LastSize is cleared at the start and set
// only on success, so 0 follows a failure.
constexpr char kAtrParserSource[] = "atr_parser";
// Waiting for a busy file gives up after this many 1 ms naps.
constexpr int32_t kAtrParserBusyNaps = 10000;

}  // namespace

AtrParser::AtrParser() {
    SetTag(ATR_TAG_PARSER);
    m_Definitions = new AtrDefAnalyzer();
    if (m_Definitions == nullptr) AddFlags(QMX_FLAG_FAILED);
}

AtrParser::~AtrParser() {
    delete m_Definitions;
    m_ErrorText.Clear();
}

int32_t AtrParser::LoadDefinitions(const char* path) {
    return m_Definitions != nullptr ? m_Definitions->LoadDefinitions(path) : 0;
}

AtrNode* AtrParser::LoadText(const char* path) {
    m_LastSize = 0;
    QmString expanded;
    QmxFile file(AtrExpandPath(expanded, path).CStr());
    for (int32_t nap = 0; nap < kAtrParserBusyNaps && file.IsBusy(); ++nap)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A file that is failed or still busy after the naps counts as size 0, and so ends, like an
    // empty file, in the failure branch below.
    const uint32_t size = file.IsFailed() || file.IsBusy() ? 0 : file.GetSize();
    // Computed in 64 bits because a size of 0xFFFFFFFF plus one would wrap to 0 in 32 bits; such a
    // file is refused instead.
    const uint64_t bytes = uint64_t{size} + 1;
    char* text = size != 0 && bytes <= UINT32_MAX
                     ? static_cast<char*>(QmxWorkAlloc(static_cast<uint32_t>(bytes), 0, kAtrParserSource, __LINE__))
                     : nullptr;
    if (text == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return nullptr;
    }
    AtrNode* tree = nullptr;
    if (file.Read(text, 0, size) > 0 && !file.IsFailed()) {
        // The extra byte holds the zero at which the reader's cursors stop.
        text[size] = '\0';
        tree = ParseText(text, nullptr);
        if (tree != nullptr) m_LastSize = static_cast<int32_t>(size);
    } else {
        AddFlags(QMX_FLAG_FAILED);
    }
    QmxWorkFree(text, kAtrParserSource, __LINE__);
    return tree;
}

int32_t AtrParser::SaveText(AtrNode* node, const char* path, int32_t xml) {
    m_LastSize = 0;
    QmString text;
    ToText(text, node, xml);
    QmString expanded;
    QmxFile file(AtrExpandPath(expanded, path).CStr());
    for (int32_t nap = 0; nap < kAtrParserBusyNaps && file.IsBusy(); ++nap)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (file.IsFailed() || file.IsBusy()) return 0;
    if (file.Write(text.CStr(), static_cast<uint32_t>(text.Length())) <= 0 || file.IsFailed()) return 0;
    m_LastSize = text.Length();
    return 1;
}
