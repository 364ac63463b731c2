/*
 * Writes a tree back out as indented text, recursing from each child of the given tree, so the
 * given node's own name, properties and comment are left out. Nested levels add a tab, properties
 * line up under their node's name, and all output is appended to one string. Every entry ends with
 * a comma because the parser needs one after a symbol that has no child list.
 */
#include "framework/text/ml_hsl_text.h"

#include <cstring>

namespace {

MlString Spaces(int32_t count) { return MlString(count, ' '); }

// Each line of the comment as "// " and the line, the lines joined by the joiner.
MlString CommentLines(const MlString& comment, const MlString& joiner) {
    MlString out;
    const char* line = comment.CStr();
    for (;;) {
        const char* end = strchr(line, '\n');
        out.Append("// ");
        // The last line gets no joiner, so callers add the line end: "a\nb" with joiner "\n\t"
        // becomes "// a\n\t// b".
        if (end == nullptr) {
            out.Append(line);
            return out;
        }
        out.AppendRange(line, end);
        out.Append(joiner);
        line = end + 1;
    }
}

void DumpProperty(const MlHslProperty& property, const MlString& pad, MlString* out, int32_t commentMode) {
    MlString value = property.value.ToText();
    if (property.comment.IsEmpty()) {
        out->AppendFormat("%s  %s = %s,\n", pad.CStr(), property.key.CStr(), value.CStr());
    } else if (commentMode == 0) {
        MlString inner = pad + "  ";
        MlString lines = CommentLines(property.comment, "\n" + inner);
        out->AppendFormat("%s%s\n%s%s = %s,\n", inner.CStr(), lines.CStr(), inner.CStr(), property.key.CStr(),
                          value.CStr());
    } else {
        // The comma goes before the comment, which would otherwise swallow it, and the length of
        // filled sets the column where further comment lines start.
        MlString filled;
        filled.Format("  %s = %s, ", property.key.CStr(), value.CStr());
        MlString lines = CommentLines(property.comment, "\n" + pad + Spaces(filled.Length()));
        out->AppendFormat("%s%s%s\n", pad.CStr(), filled.CStr(), lines.CStr());
    }
}

void DumpNode(const MlHslTree& node, int32_t depth, MlString* out, int32_t commentMode) {
    MlString indent(depth, '\t');
    if (!node.Comment().IsEmpty()) {
        out->Append(indent);
        out->Append(CommentLines(node.Comment(), "\n" + indent));
        out->Append("\n");
    }
    MlString text = node.Kind() == ML_HSL_KIND_VALUE ? node.Value().ToText() : node.Name();
    out->Append(indent);
    out->Append(text);
    if (node.FirstProperty() != nullptr) {
        // One space per byte of the text puts the closing parenthesis under the opening one: at
        // depth 1, "abc" gives a tab and three spaces.
        MlString pad = indent + Spaces(text.Length());
        out->Append("(\n");
        for (const MlHslProperty* p = node.FirstProperty(); p != nullptr; p = p->next) {
            DumpProperty(*p, pad, out, commentMode);
        }
        out->Append(pad);
        out->Append(")");
    }
    if (node.FirstChild() == nullptr) {
        out->Append(",\n");
        return;
    }
    out->Append(" {\n");
    for (const MlHslTree* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        DumpNode(*child, depth + 1, out, commentMode);
    }
    out->Append(indent);
    out->Append("},\n");
}

}  // namespace

void MlHslDump(const MlHslTree* tree, MlString* output, int32_t commentMode) {
    if (tree == nullptr || output == nullptr) return;
    for (const MlHslTree* child = tree->FirstChild(); child != nullptr; child = child->NextSibling()) {
        DumpNode(*child, 0, output, commentMode);
    }
}
