/*
 * Flattens a node tree into one line, so a test can check a whole tree with a single string
 * comparison. DumpAtrTree writes a node's name, flags, attributes and data in fixed brackets and
 * calls itself for the children; attribute values and data items share one value format.
 */
#include "atr_tree_dump.h"

#include <cstdio>

#include "effect/atre/atr_node.h"

namespace testsupport {

namespace {

// The leading letter keeps integer 1, float 1.0 and text '1' apart, which would otherwise look
// alike.
std::string DumpAtrValue(AtrData* value) {
    char text[64];
    switch (value->GetType()) {
        case QM_VARIANT_SINT:
            std::snprintf(text, sizeof(text), "i%d", value->GetInt());
            return text;
        case QM_VARIANT_UINT:
            std::snprintf(text, sizeof(text), "u%u", value->GetUnsigned());
            return text;
        case QM_VARIANT_FLOAT:
            // Raw bits make the comparison exact, without rounding: 2.5 prints as f40200000.
            std::snprintf(text, sizeof(text), "f%08x", value->GetRaw());
            return text;
        case QM_VARIANT_STRING:
            return std::string("s'") + value->GetString() + "'";
        case QM_VARIANT_BUF: {
            std::string out = "b" + std::to_string(value->GetDataSize()) + ":";
            const uint8_t* bytes = static_cast<const uint8_t*>(value->GetDataPtr());
            // A block without a pointer still shows its size but no bytes.
            for (uint32_t i = 0; bytes != nullptr && i < value->GetDataSize(); ++i) {
                std::snprintf(text, sizeof(text), "%02x", bytes[i]);
                out += text;
            }
            return out;
        }
        default:
            return "?" + std::to_string(value->GetType());
    }
}

}  // namespace

std::string DumpAtrTree(AtrNode* node) {
    if (node == nullptr) return "null";
    char flags[16];
    std::snprintf(flags, sizeof(flags), "%x", node->GetFlags());
    std::string out = std::string(node->GetName()) + "[" + flags + "]{";
    // The first null attribute ends the loop.
    for (int32_t i = 0; AtrAttribute* a = node->GetAttribute(i); ++i)
        out += std::string(a->GetName()) + "=" + DumpAtrValue(a->GetValue()) + ";";
    out += "}<";
    for (AtrData* d = node->GetData(0); d != nullptr; d = d->GetNext()) out += DumpAtrValue(d) + ";";
    out += ">(";
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext()) out += DumpAtrTree(child);
    return out + ")";
}

}  // namespace testsupport
