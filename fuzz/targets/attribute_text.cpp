// Attribute texts: up to three zero-separated parts, the instance text, the structure
// definitions and an enumeration header for named constants. The texts go through the parser;
// an accepted instance is written back in both dialects and read again, converted to a binary
// and back, and compiled against the definitions, whose output must pass the checked relocation.
#include <cstring>
#include <string>

#include "effect/atre/atr_compiler.h"
#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_def_analyzer.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_parser.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "framework/memory/arena.h"
#include "fuzz_arena.h"
#include "effect_heap.h"
#include "fuzz_target.h"

namespace fuzz_attribute_text {

// Joins texts into seeds, and splits each input back into the same parts for parsing. The first
// part gives a tree that Walk sums, Reparse writes as text and reads again, and Convert sends
// through the binary form. Compile joins in only when the second part parses too, and it comes
// last because it changes node flags. Run owns the tree through all these steps and checks at the
// end that the effect heap is back at its starting count.
FuzzSeed Seed(const char* name, const std::string& instance, const std::string& definitions = "",
              const std::string& header = "") {
    std::string all = instance;
    // A header without definitions still gets this separator, so that it lands in the third part:
    // instance, zero, zero, header. The zero is built as a one-character string because appending
    // the literal "\0" would add nothing.
    if (!definitions.empty() || !header.empty()) all += std::string(1, '\0') + definitions;
    if (!header.empty()) all += std::string(1, '\0') + header;
    return {name, std::vector<uint8_t>(all.begin(), all.end())};
}

std::vector<FuzzSeed> Seeds() {
    // Mixes the comment forms (apostrophe, double slash, block and markup) with quoted and bare
    // values, and attributes with and without commas.
    const std::string plain =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n"
        "' a comment\n"
        "<root ATR_NODE_FLAG = 256, n = -12, f = 2.5, s = \"q ATR_TEXT_DQ \x83\x41\", h = 0x1f>\n"
        "\t1, 2.0, \"text\",\n"
        "\t<!-- note -->\n"
        "\t<child k = \"v\" /> // trailing\n"
        "\t<list>free words, 3\n</list>\n"
        "\t/* block\n comment */<deep><deeper x = 1 /></deep>\n"
        "</root>\n";
    const std::string xml =
        "<?xml version=\"1.0\" ?>\n<top a=\"1\" b=\"x y\">\n  <inner c=\"2.5\"/>\n  <inner c=\"-3\">7, 8,</inner>\n</top>\n";
    // Kid names Inner as a member type before Inner is defined, so the seed also covers a
    // reference to a later record.
    const std::string definitions =
        "<Rec>\n"
        "  <Member type = \"SINT\", size = 4, name = \"value\" />\n"
        "  <Member type = \"STRING\", name = \"label\" />\n"
        "  <Member type = \"FLOAT\", name = \"f\", array = 2 />\n"
        "  <Member type = \"POINTER\", link = \"NEXT\", name = \"next\" />\n"
        "  <Member type = \"POINTER\", link = \"CHILD\", name = \"kids\", array = 0 />\n"
        "  <Member type = \"ARRAY_SIZE\", array = \"kids\" />\n"
        "  <Member type = \"UINT\", size = 2, name = \"mask\", default = 3 />\n"
        "  <Member type = \"COLOR_ARGB\", size = 4, name = \"colour\" />\n"
        "</Rec>\n"
        "<Kid>\n  <Member type = \"SINT\", size = 1, name = \"k\" />\n  <Member type = \"Inner\", name = \"in\" />\n</Kid>\n"
        "<Inner>\n  <Member type = \"FLOAT\", name = \"x\" />\n</Inner>\n";
    // VALUE_B and MASK come from the header seed, where they work out as 5 and (1 << 3) | 0 = 8.
    // The two Rec nodes at the top level give a chain of siblings, not a single root.
    const std::string instance =
        "<Rec value = VALUE_B, label = \"first\", mask = 0x7fff, colour = 0xff102030>\n"
        "  <f>1.5, -2.0,</f>\n"
        "  <Kid k = 3><Inner ATRC_NAME = \"in\", x = 0.25 /></Kid>\n"
        "  <Kid k = MASK><Inner ATRC_NAME = \"in\", x = -1 /></Kid>\n"
        "</Rec>\n"
        "<Rec value = -1, label = \"second\" />\n";
    const std::string header = "enum Values { VALUE_A, VALUE_B = 5, VALUE_C, MASK = (1 << 3) | VALUE_A };\n";
    return {
        Seed("plain.atr", plain),
        Seed("xml.atr", xml),
        Seed("compiled.atr", instance, definitions, header),
        Seed("compiled_no_header.atr", "<Rec value = 9, label = \"x\"><f>1, 2,</f></Rec>\n", definitions),
    };
}

// Adds up name lengths, types, text lengths and data counts over siblings and, by recursion,
// children.
uint32_t Walk(AtrNode* node) {
    uint32_t sum = 0;
    for (; node != nullptr; node = node->GetNext()) {
        sum += static_cast<uint32_t>(strlen(node->GetName()));
        for (AtrAttribute* a = node->GetAttribute(0); a != nullptr; a = a->GetNext()) {
            sum += static_cast<uint32_t>(a->GetType());
            if (a->GetType() == QM_VARIANT_STRING) sum += static_cast<uint32_t>(strlen(a->GetString()));
        }
        sum += node->GetDataCount();
        sum += Walk(node->GetChild(0));
    }
    return sum;
}

// Compiling must never open files named by the text.
void ForbidFiles(AtrNode* node) {
    for (; node != nullptr; node = node->GetNext()) {
        // Siblings and children are marked as well as the first node, since a text can name a file
        // at any level.
        node->SetFlags(0xFFFFFFFFu, ATR_NODE_NO_FILES);
        ForbidFiles(node->GetChild(0));
    }
}

// Frees a parse result that may have several top-level nodes. The next pointer is read before its
// node is deleted, and a null chain does nothing.
void DeleteChain(AtrNode* chain) {
    while (chain != nullptr) {
        AtrNode* next = chain->GetNext();
        AtrDeleteNode(chain, nullptr);
        chain = next;
    }
}

// Writes with the caller's parser but reads with a new one, so nothing the first parser has loaded
// helps the second. The result is only freed, not checked: a text that fails to parse again is
// accepted here.
void Reparse(AtrParser& writer, AtrNode* tree, int32_t xml) {
    QmString text;
    writer.ToText(text, tree, xml);
    AtrParser reader;
    DeleteChain(reader.ParseText(text.CStr(), nullptr));
}

void Convert(AtrNode* tree) {
    AtrConverter converter;
    // A tree the converter refuses is no failure; only output that was produced must read back.
    if (converter.ToBinary(tree, 1, nullptr, 0) != 1) return;
    const auto* out = static_cast<const uint8_t*>(converter.GetOutput());
    std::vector<uint8_t> bytes(out, out + converter.GetOutputSize());
    AtrConverter reader;
    AtrNode* back = reader.FromBinary(reinterpret_cast<QmxChunkHeader*>(bytes.data()), bytes.size());
    if (back == nullptr) __builtin_trap();  // the converter's own output must read back
    AtrDeleteNode(back, nullptr);
}

void Compile(AtrNode* tree, AtrNode* definitions) {
    // Must come before the compiler runs, and it leaves the flags set on the caller's tree.
    ForbidFiles(tree);
    AtrCompiler compiler;
    if (compiler.Compile(tree, definitions, 0, 32) != 1) return;
    // The output as a loader takes it: relocated in place through its "POF0" table.
    const uint32_t size = compiler.GetOutputSize();
    FuzzArenaCopy image(static_cast<const uint8_t*>(compiler.GetOutput()), size, 32);
    if (!image.ok()) return;
    if (QmxPofApplyChecked(reinterpret_cast<QmxChunkHeader*>(image.data()), size, 1, "fuzz") == 0) __builtin_trap();
}

void Run(const uint8_t* data, size_t size) {
    QmxHeapTrace& heap = FuzzEffectHeap();
    const int32_t before = heap.GetBytesInUse();
    {
        // The parts, each zero-terminated in a block of its own.
        std::vector<char> parts[3];
        size_t part = 0;
        for (size_t i = 0; i < size; ++i) {
            // Only the first two zeros split the input; later ones stay in the third part. The
            // bytes a, 0, b, 0, c, 0, d give a, b and c, 0, d.
            if (data[i] == 0 && part < 2) {
                ++part;
            } else {
                parts[part].push_back(static_cast<char>(data[i]));
            }
        }
        for (std::vector<char>& text : parts) {
            // An empty part therefore has size 1, which is why the tests below ask for more than
            // 1.
            text.push_back('\0');
            // Trims spare capacity, so that a read past the terminator leaves the allocation and a
            // memory checker can notice it.
            text.shrink_to_fit();
        }
        AtrParser parser;
        // Loaded before the instance is parsed, so that its named constants are known when the
        // text uses them.
        if (parts[2].size() > 1) parser.GetDefinitions()->LoadDefinitionsFromText(parts[2].data());
        AtrNode* tree = parser.ParseText(parts[0].data(), nullptr);
        if (tree != nullptr) {
            volatile uint32_t sink = Walk(tree);
            (void)sink;
            Reparse(parser, tree, 0);
            Reparse(parser, tree, 1);
            Convert(tree);
            if (parts[1].size() > 1) {
                AtrParser defsParser;
                // The records are parsed under one parent node, so Compile gets a single root and
                // one delete call frees them.
                AtrNode* definitions =
                    defsParser.ParseText(parts[1].data(), AtrNewNode(nullptr, "definitions"));
                if (definitions != nullptr) {
                    Compile(tree, definitions);
                    AtrDeleteNode(definitions, nullptr);
                }
            }
        }
        // The tree goes here and the parser at the end of this block, both before the heap count
        // is compared.
        DeleteChain(tree);
    }
    if (heap.GetBytesInUse() != before) __builtin_trap();
}

}  // namespace fuzz_attribute_text

VO_FUZZ_TARGET(attribute_text)
