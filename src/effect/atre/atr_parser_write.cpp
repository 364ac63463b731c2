// The text writer: the plain form (unquoted numbers, commas) and the XML form (quoted values, a
// declaration in front). Numbers are written in the C locale whatever the process locale is.
#include <charconv>
#include <cmath>

#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_parser.h"

namespace {

// Put in front only when ToText finds no "xml" node in the tree; a tree with its own declaration
// node has that written instead.
constexpr char kAtrXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n";

// "%.1f" for a whole number (fraction below 1e-7), else "%f"; the XML form always uses "%f".
void AtrAppendFloat(QmString& out, float value, bool alwaysSixDigits) {
    // The fraction is measured toward zero: 2.0 is whole and becomes "2.0", 0.5 becomes
    // "0.500000". A value just below a whole number is not whole by this test, because its
    // fraction is close to 1 and not to 0.
    const double number = value;
    const bool whole = std::fabs(number - std::trunc(number)) < 1e-7;
    const int precision = whole && !alwaysSixDigits ? 1 : 6;
    // Fixed notation spells out every digit before the point. The largest float has 39 of them, so
    // with sign, point and six decimals the buffer has ample room.
    char text[400];
    auto result = std::to_chars(text, text + sizeof(text), number, std::chars_format::fixed, precision);
    if (result.ec == std::errc()) out.AppendRange(text, result.ptr);
}

// The replacement runs on a copy, so the node's own string keeps its quotes. A raw quote in the
// output would end the value early.
void AtrAppendQuotedText(QmString& out, AtrData* value) {
    QmString text(value->GetStringObject());
    if (text.FindChar('"') >= 0) text.Replace("\"", ATR_TEXT_DQ);
    out.Append("\"");
    out.AppendString(text);
    out.Append("\"");
}

// " name = value" in the writer's formats; false for a value that is not written.
bool AtrAppendAttribute(QmString& out, const char* name, AtrData* value, bool xml) {
    const char* quote = xml ? "\"" : "";
    switch (value->GetType()) {
        case QM_VARIANT_SINT:
        case QM_VARIANT_UINT:
            // Unsigned values go out as signed and come back as integers.
            out.Printf(" %s = %s%d%s", name, quote, value->GetInt(), quote);
            return true;
        case QM_VARIANT_FLOAT:
            out.Printf(" %s = %s", name, quote);
            AtrAppendFloat(out, value->GetFloat(), xml);
            out.Append(quote);
            return true;
        case QM_VARIANT_STRING:
            out.Printf(" %s = ", name);
            AtrAppendQuotedText(out, value);
            return true;
        case QM_VARIANT_BUF:
            // Only the name of a buffer attribute survives, with 0 as its value; the bytes are not
            // written.
            out.Printf(" %s = %s0%s", name, quote, quote);
            return true;
        default:
            return false;
    }
}

// Only the plain form separates attributes with commas, and "first" records whether one has
// already gone out. Flags, when written, count as the first attribute, so the next one gets a
// comma.
void AtrAppendAttributes(QmString& out, AtrNode* node, bool xml, bool withFlags) {
    bool first = true;
    // These two bits are already expressed by the "<?" and "<!--" markup, so they are left out of
    // the written flag value. When no other bit is set, no flag attribute appears.
    const uint32_t flags = node->GetFlags() & ~(ATR_NODE_INSTRUCTION | ATR_NODE_COMMENT);
    if (withFlags && flags != 0) {
        AtrData flagValue(static_cast<int32_t>(flags));
        AtrAppendAttribute(out, ATR_NODE_FLAG_NAME, &flagValue, xml);
        first = false;
    }
    for (AtrAttribute* attribute = node->GetAttribute(0); attribute != nullptr; attribute = attribute->GetNext()) {
        // The attribute is formatted into its own string first, because whether it is written at
        // all is known only afterwards. Appending the comma earlier would leave a stray one for a
        // skipped type.
        QmString item;
        if (!AtrAppendAttribute(item, attribute->GetName(), attribute->GetValue(), xml)) continue;
        if (!first && !xml) out.Append(",");
        out.AppendString(item);
        first = false;
    }
}

void AtrAppendIndent(QmString& out, int32_t depth) {
    if (depth > 0) out.AppendRepeat(depth, '\t');
}

}  // namespace

// Writes one node and, by recursion, everything below it, with one more tab per level. Comments,
// instructions and empty elements return early and have no closing tag. The xml switch affects
// only the attributes; the data items in the body look the same in both forms.
void AtrParser::WriteNode(QmString& out, AtrNode* node, int32_t depth, int32_t xml) {
    AtrAppendIndent(out, depth);
    out.Append("<");
    const bool instruction = node->TestFlags(ATR_NODE_INSTRUCTION) != 0;
    if (instruction) out.Append("?");
    if (node->TestFlags(ATR_NODE_COMMENT) != 0) {
        // A comment is its first data item only; name, attributes and children of such a node are
        // not written.
        AtrData* text = node->GetData(0);
        out.Append("!--");
        if (text != nullptr) out.AppendString(text->GetStringObject());
        out.Append("-->\n");
        return;
    }
    out.Append(node->GetName());
    AtrAppendAttributes(out, node, xml != 0, true);
    // An instruction ends after its attributes, so data or children hanging on it do not reach the
    // text.
    if (instruction) {
        out.Append(" ?>\n");
        return;
    }
    if (node->GetDataCount() == 0 && node->GetChildCount() == 0) {
        out.Append(" />\n");
        return;
    }
    out.Append(">\n");
    // Data items come before the children, one per line, and each ends with a comma, the last one
    // included.
    for (AtrData* item = node->GetData(0); item != nullptr; item = item->GetNext()) {
        switch (item->GetType()) {
            case QM_VARIANT_SINT:
            case QM_VARIANT_UINT:
                AtrAppendIndent(out, depth + 1);
                out.Printf("%d,\n", item->GetInt());
                break;
            case QM_VARIANT_FLOAT:
                AtrAppendIndent(out, depth + 1);
                // The short form is requested here whatever xml says: 2.0 in the body stays "2.0",
                // while the same value as an XML attribute is "2.000000".
                AtrAppendFloat(out, item->GetFloat(), false);
                out.Append(",\n");
                break;
            case QM_VARIANT_STRING:
                AtrAppendIndent(out, depth + 1);
                AtrAppendQuotedText(out, item);
                out.Append(",\n");
                break;
            default:
                break;
        }
    }
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext())
        WriteNode(out, child, depth + 1, xml);
    AtrAppendIndent(out, depth);
    out.Printf("</%s>\n", node->GetName());
}

// Appends to out without clearing it, and a null node adds nothing. The XML form may change the
// caller's tree: a declaration node without an encoding gets that attribute added before the text
// is written.
QmString& AtrParser::ToText(QmString& out, AtrNode* node, int32_t xml) {
    if (node == nullptr) return out;
    if (xml != 0) {
        AtrNode* declaration = atr::NamesEqual(node->GetName(), "xml") ? node : node->FindDescendant("xml", 0);
        if (declaration == nullptr)
            out.Append(kAtrXmlDeclaration);
        else if (!declaration->HasAttribute("encoding"))
            declaration->AddAttributeText("encoding", "Shift_JIS");
    }
    // The node's following siblings are written too, each at depth 0, so passing the first of
    // several top-level nodes writes them all.
    for (AtrNode* item = node; item != nullptr; item = item->GetNext()) WriteNode(out, item, 0, xml);
    return out;
}

// One element on one line, always self-closed: flags, data and children are left out, even when
// the node has them.
QmString& AtrFormatElementLine(QmString& out, AtrNode* node, int32_t xml) {
    out.Append("<");
    out.Append(node->GetName());
    AtrAppendAttributes(out, node, xml != 0, false);
    out.Append("/>\n");
    return out;
}
