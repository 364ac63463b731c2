// Attribute binaries: "ATRB" trees through the checked read the file loader uses (every node,
// attribute, data item and block touched, then written back and read again), and compiled
// attribute outputs through the checked relocation a loader applies (relocated, then turned back
// into offsets, which must give the bytes that were read).
#include <cstring>

#include "datakit/chunk_writer.h"
#include "effect/atre/atr_compiler.h"
#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_node.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "framework/memory/arena.h"
#include "fuzz_arena.h"
#include "effect_heap.h"
#include "fuzz_target.h"

namespace fuzz_attribute_file {

// Builds attribute trees and compiled records as seeds, and puts each input through two
// independent readings. ReadTree parses the bytes into a tree, sums it with Walk and Touch, and
// sends it through Binary and a second reader. Relocate treats the same bytes as a compiled chunk
// and works on its own copy, so the original stays available for comparison. Both paths trap when
// a round trip fails. Run brackets them with the heap's byte count, so a node left behind by
// either one traps as well.
AtrNode* RichTree() {
    AtrNode* root = AtrNewNode(nullptr, "root");
    root->SetFlags(0, 0x300);
    root->AddAttributeText("title", "\x83\x41 text");
    root->AddAttributeInt("count", -40000);
    root->AddAttributeFloat("scale", 0.25f);
    const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
    root->AddAttributeData("blob", block, 6);
    root->AddDataString("first message");
    root->AddDataFloat(0.5f);
    root->AddDataInt(127);
    AtrNode* child = AtrNewNode(root, "child");
    child->AddDataBlock(block, 3);
    child->AddAttributeUnsigned("mask", 0xFFFF0000u);
    // Nests two levels below child, which gives the recursion in Walk a path of four nodes from
    // root to leaf.
    AtrNode* deeper = AtrNewNode(AtrNewNode(child, "inner"), "leaf");
    deeper->AddDataString("last");
    deeper->AddAttributeInt("big", 0x12345678);
    AtrNewNode(root, "empty");
    return root;
}

// Returns an empty vector when the converter refuses the tree, which callers must tell apart from
// real output. The bytes are copied out because the converter that produced them ends with this
// function.
std::vector<uint8_t> Binary(AtrNode* node, int32_t scramble) {
    AtrConverter converter;
    if (converter.ToBinary(node, scramble, nullptr, 0) != 1) return {};
    const auto* out = static_cast<const uint8_t*>(converter.GetOutput());
    return std::vector<uint8_t>(out, out + converter.GetOutputSize());
}

// A compiled record with a text, a pointer to a sibling and a data block, as a loader gets it.
std::vector<uint8_t> Compiled() {
    AtrNode* defs = AtrNewNode(nullptr, "definitions");
    AtrNode* def = AtrNewNode(defs, "Rec");
    // Takes names and values in turn and steps by two, so the list must have an even length; an
    // odd one would read past its end.
    const auto member = [def](std::initializer_list<const char*> attributes) {
        AtrNode* m = AtrNewNode(def, "Member");
        for (auto it = attributes.begin(); it != attributes.end(); it += 2) m->AddAttributeText(it[0], it[1]);
    };
    member({"type", "SINT", "size", "4", "name", "value"});
    member({"type", "STRING", "name", "label"});
    member({"type", "POINTER", "link", "DATA", "name", "blob"});
    member({"type", "DATA_SIZE", "target", "blob"});
    member({"type", "FLOAT", "name", "f"});
    AtrNode* instance = AtrNewNode(nullptr, "Rec");
    instance->AddAttributeInt("value", 7);
    instance->AddAttributeText("label", "first");
    // The length 5 leaves out the literal's terminating zero.
    instance->AddAttributeData("blob", "12345", 5);
    instance->AddAttributeFloat("f", 1.5f);
    AtrCompiler compiler;
    std::vector<uint8_t> bytes;
    // If compilation fails, bytes stays empty and both trees are still deleted below.
    if (compiler.Compile(instance, defs, 0, 32) == 1) {
        const auto* out = static_cast<const uint8_t*>(compiler.GetOutput());
        bytes.assign(out, out + compiler.GetOutputSize());
    }
    AtrDeleteNode(instance, nullptr);
    AtrDeleteNode(defs, nullptr);
    return bytes;
}

std::vector<FuzzSeed> Seeds() {
    // Comes before the first node is made, so that the effect heap is already set up.
    FuzzEffectHeap();
    std::vector<FuzzSeed> seeds;
    AtrNode* tree = RichTree();
    seeds.push_back({"rich.atrb", Binary(tree, 0)});
    seeds.push_back({"rich_scrambled.atrb", Binary(tree, 1)});
    // The seeds hold their own copies of the bytes, so the tree can go once both forms are
    // written.
    AtrDeleteNode(tree, nullptr);
    AtrNode* single = AtrNewNode(nullptr, "only");
    single->AddDataUnsigned(0xFFFFFFFFu);
    seeds.push_back({"single.atrb", Binary(single, 0)});
    AtrDeleteNode(single, nullptr);
    seeds.push_back({"compiled.atrb", Compiled()});
    return seeds;
}

// Reads a value through the getter that fits its type, so that stored pointers and sizes are
// really followed. A three-byte block of 1, 2, 3 adds 6 to its type number; a null text or buffer
// adds nothing.
uint32_t Touch(AtrData* value) {
    uint32_t sum = static_cast<uint32_t>(value->GetType());
    switch (value->GetType()) {
        case QM_VARIANT_STRING: {
            const char* text = value->GetString();
            sum += text != nullptr ? static_cast<uint32_t>(strlen(text)) : 0;
            break;
        }
        case QM_VARIANT_BUF: {
            const auto* bytes = static_cast<const uint8_t*>(value->GetDataPtr());
            for (uint32_t i = 0; bytes != nullptr && i < value->GetDataSize(); ++i) sum += bytes[i];
            break;
        }
        default:
            sum += value->GetUnsigned();
            break;
    }
    return sum;
}

// Follows siblings in the loop and children by recursion, so stack use grows with nesting and not
// with the number of siblings. A null node gives 0.
uint32_t Walk(AtrNode* node) {
    uint32_t sum = 0;
    for (; node != nullptr; node = node->GetNext()) {
        sum += static_cast<uint32_t>(strlen(node->GetName())) + node->GetFlags();
        for (AtrAttribute* a = node->GetAttribute(0); a != nullptr; a = a->GetNext())
            sum += static_cast<uint32_t>(strlen(a->GetName())) + Touch(a->GetValue());
        for (AtrData* d = node->GetData(0); d != nullptr; d = d->GetNext()) sum += Touch(d);
        sum += Walk(node->GetChild(0));
    }
    return sum;
}

void ReadTree(const uint8_t* data, size_t size) {
    // The reader unscrambles in place: a writable copy of exactly the input's size.
    std::vector<uint8_t> bytes(data, data + size);
    AtrConverter converter;
    AtrNode* tree = converter.FromBinary(reinterpret_cast<QmxChunkHeader*>(bytes.data()), bytes.size());
    if (tree == nullptr) return;
    volatile uint32_t sink = Walk(tree);
    for (int32_t scramble = 0; scramble < 2; ++scramble) {
        // An empty result means the writer refused the tree, which is no failure; only written
        // bytes that cannot be read back trap.
        std::vector<uint8_t> again = Binary(tree, scramble);
        AtrConverter reader;
        AtrNode* copy = reader.FromBinary(reinterpret_cast<QmxChunkHeader*>(again.data()), again.size());
        // What the writer wrote must read back.
        if (!again.empty() && copy == nullptr) __builtin_trap();
        sink = sink + Walk(copy);
        AtrDeleteNode(copy, nullptr);
    }
    (void)sink;
    AtrDeleteNode(tree, nullptr);
}

void Relocate(const uint8_t* data, size_t size) {
    FuzzArenaCopy image(data, size, 32);
    // The size test comes before the flags word is read, as a shorter input has no whole header.
    if (!image.ok() || size < QMX_CHUNK_HEADER_SIZE) return;
    auto* chunk = reinterpret_cast<QmxChunkHeader*>(image.data());
    // A chunk marked relocated is left as it is.
    const bool relocated = (chunk->flags & 1) != 0;
    if (QmxPofApplyChecked(chunk, size, 1, "fuzz") == 0 || relocated) return;
    // The last mode argument, 0 in place of 1, asks for the reverse step. The comparison then
    // leaves out only bytes 12 to 15.
    QmxPofApplyChecked(chunk, size, 0, "fuzz");
    // Back in offset form every byte is as read, the flags word aside.
    if (memcmp(image.data(), data, 12) != 0 || memcmp(image.data() + 16, data + 16, size - 16) != 0) __builtin_trap();
}

void Run(const uint8_t* data, size_t size) {
    QmxHeapTrace& heap = FuzzEffectHeap();
    // Taken before any tree exists. The converters are locals of the functions called below, so
    // their memory is back before the counts are compared.
    const int32_t before = heap.GetBytesInUse();
    ReadTree(data, size);
    Relocate(data, size);
    if (heap.GetBytesInUse() != before) __builtin_trap();
}

}  // namespace fuzz_attribute_file

VO_FUZZ_TARGET(attribute_file)
