/*
 * Implements an ownership tree: a node owns its children, linked both ways, and a singly linked
 * list of property records. Structural changes go through LinkBefore and Unlink, which keep the
 * sibling pointers and the parent's first and last pointers in step, so deleting a node is enough
 * to take it out of its parent. Values keep their text and turn it into a number on the first
 * read, caching the result even in const methods. Lookups walk the lists from the front, so their
 * cost grows with position.
 */
#include "framework/text/ml_hsl_tree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// atoi as the run-time library reads it, kept to 32 bits.
int32_t TextToInt(const char* text) {
    // The clamp matters where long has 64 bits: "3000000000" gives 2147483647 instead of a wrapped
    // number.
    long value = strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float TextToFloat(const char* text) { return static_cast<float>(strtod(text, nullptr)); }

// Truncation as the x86 conversion does it: out of range (or NaN) gives INT32_MIN.
int32_t Truncate(float value) {
    // Just below -2^31 floats are 256 apart, so the first bound is the nearest float under
    // -2147483648 and lets that value itself through. Writing the test as a negated range also
    // catches NaN, for which both comparisons are false.
    if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool SameText(const MlString& text, const char* name) { return name != nullptr && strcmp(text.CStr(), name) == 0; }

}  // namespace

// Clears the flag before reading the text, so the work happens once. The text is kept, and ToText
// returns it as it was written, for example "007" for the number 7.
void MlHslValue::Convert() const {
    if ((m_Type & ML_HSL_TYPE_UNCONVERTED) == 0) return;
    m_Type &= ~ML_HSL_TYPE_UNCONVERTED;
    if (m_Type == ML_HSL_TYPE_INTEGER) m_Number.i = TextToInt(m_Text.CStr());
    if (m_Type == ML_HSL_TYPE_REAL) m_Number.f = TextToFloat(m_Text.CStr());
}

int32_t MlHslValue::AsInt() const {
    Convert();
    switch (m_Type) {
        case ML_HSL_TYPE_INTEGER: return m_Number.i;
        case ML_HSL_TYPE_REAL: return Truncate(m_Number.f);
        case ML_HSL_TYPE_STRING: return TextToInt(m_Text.CStr());
        default: return 0;
    }
}

float MlHslValue::AsFloat() const {
    Convert();
    switch (m_Type) {
        case ML_HSL_TYPE_INTEGER: return static_cast<float>(m_Number.i);
        case ML_HSL_TYPE_REAL: return m_Number.f;
        case ML_HSL_TYPE_STRING: return TextToFloat(m_Text.CStr());
        default: return 0.0f;
    }
}

MlString MlHslValue::ToText() const {
    Convert();
    if (m_Type == ML_HSL_TYPE_STRING) return "\"" + m_Text + "\"";
    // Numbers set by SetInt or SetFloat have no text until this point, and Text or Name shows them
    // as empty before. The result is kept in m_Text: SetFloat(0.5f) yields "0.500000".
    if (m_Text.IsEmpty()) {
        if (m_Type == ML_HSL_TYPE_INTEGER) m_Text.Format("%d", m_Number.i);
        if (m_Type == ML_HSL_TYPE_REAL) m_Text.Format("%f", static_cast<double>(m_Number.f));
    }
    return m_Text;
}

void MlHslValue::SetText(const MlString& text) {
    m_Text = text;
    m_Number.i = 0;
    m_Type = ML_HSL_TYPE_STRING;
}

void MlHslValue::SetInt(int32_t value) {
    // The old text has to go, because ToText prefers any text it finds over the number.
    m_Text = MlString();
    m_Number.i = value;
    m_Type = ML_HSL_TYPE_INTEGER;
}

void MlHslValue::SetFloat(float value) {
    m_Text = MlString();
    m_Number.f = value;
    m_Type = ML_HSL_TYPE_REAL;
}

MlHslTree::~MlHslTree() {
    ClearChildren();
    ClearProperties();
    Unlink();
}

// Neighbours are joined around the node, or the parent's first or last pointer moves when there is
// no neighbour on that side. The node's own subtree stays attached, and nothing is freed.
void MlHslTree::Unlink() {
    if (m_Prev != nullptr) m_Prev->m_Next = m_Next;
    else if (m_Parent != nullptr) m_Parent->m_FirstChild = m_Next;
    if (m_Next != nullptr) m_Next->m_Prev = m_Prev;
    else if (m_Parent != nullptr) m_Parent->m_LastChild = m_Prev;
    m_Next = m_Prev = m_Parent = nullptr;
}

// Links an unlinked child before the given child of this node (null: at the end).
void MlHslTree::LinkBefore(MlHslTree* child, MlHslTree* before) {
    child->m_Parent = this;
    child->m_Next = before;
    // Must be read before the neighbours are changed: with children a and c, placing b before c
    // takes a from c's m_Prev, then a's m_Next and c's m_Prev are pointed at b.
    child->m_Prev = before != nullptr ? before->m_Prev : m_LastChild;
    if (child->m_Prev != nullptr) child->m_Prev->m_Next = child;
    else m_FirstChild = child;
    if (before != nullptr) before->m_Prev = child;
    else m_LastChild = child;
}

// Each delete runs Unlink in the child's destructor, which moves m_FirstChild on; that is what
// ends the loop.
void MlHslTree::ClearChildren() {
    while (m_FirstChild != nullptr) delete m_FirstChild;
}

void MlHslTree::ClearProperties() {
    while (m_Properties != nullptr) {
        MlHslProperty* next = m_Properties->next;
        delete m_Properties;
        m_Properties = next;
    }
}

MlHslTree* MlHslTree::AddChild() {
    auto* child = new MlHslTree;
    LinkBefore(child, nullptr);
    return child;
}

MlHslTree* MlHslTree::InsertChild(int32_t position) {
    auto* child = new MlHslTree;
    LinkBefore(child, position <= 0 ? m_FirstChild : GetChild(position));
    return child;
}

MlHslTree* MlHslTree::AddValue(const MlHslValue& value) {
    MlHslTree* child = AddChild();
    child->SetValue(value);
    return child;
}

// On success the other tree is deleted, so it must come from new and the caller's pointer is dead
// afterwards; on 0 the caller still has it.
int32_t MlHslTree::MoveChildrenFrom(MlHslTree* other, int32_t position) {
    if (other == nullptr) return 0;
    for (const MlHslTree* node = this; node != nullptr; node = node->m_Parent) {
        if (node == other) return 0;  // deleting the other tree would delete this one
    }
    // This anchor stays put during the loop, which preserves order: x and y moved to position 1 of
    // a, b give a, x, y, b.
    MlHslTree* before = position <= 0 ? m_FirstChild : GetChild(position);
    while (MlHslTree* child = other->m_FirstChild) {
        child->Unlink();
        LinkBefore(child, before);
    }
    delete other;
    return 1;
}

MlHslRoot* MlHslTree::Detach() {
    Unlink();
    auto* root = new MlHslRoot;
    root->LinkBefore(this, nullptr);
    return root;
}

// CopyFrom also overwrites kind and name, so the result reports the source's kind and not
// ML_HSL_KIND_ROOT unless the source has that kind.
MlHslRoot* MlHslTree::CloneAsRoot() const {
    auto* root = new MlHslRoot;
    root->CopyFrom(*this);
    return root;
}

MlHslRoot* MlHslTree::CloneUnderRoot() const {
    auto* root = new MlHslRoot;
    root->AddChild()->CopyFrom(*this);
    return root;
}

void MlHslTree::CopyFrom(const MlHslTree& other) {
    if (&other == this) return;
    // Copy the other node's parts before clearing, in case it lies below this node.
    MlHslRoot* copy = new MlHslRoot;
    for (const MlHslProperty* p = other.m_Properties; p != nullptr; p = p->next) {
        copy->SetProperty(p->key, p->value);
        copy->SetPropertyComment(p->key.CStr(), p->comment);
    }
    for (const MlHslTree* child = other.m_FirstChild; child != nullptr; child = child->m_Next) {
        copy->AddChild()->CopyFrom(*child);
    }
    // Saved now because ClearChildren may delete the other node.
    int32_t kind = other.m_Kind;
    MlHslValue value = other.m_Value;
    ClearChildren();
    ClearProperties();
    m_Kind = kind;
    m_Value = value;
    m_Properties = copy->m_Properties;
    // The records now belong to this node; without the null, deleting the scratch root in
    // MoveChildrenFrom would free them.
    copy->m_Properties = nullptr;
    MoveChildrenFrom(copy, 0);
}

MlHslTree* MlHslTree::GetChild(int32_t index) const {
    if (index < 0) return nullptr;
    MlHslTree* child = m_FirstChild;
    for (; child != nullptr && index > 0; --index) child = child->m_Next;
    return child;
}

MlHslTree* MlHslTree::FindChild(const char* name, int32_t n) const {
    for (MlHslTree* child = m_FirstChild; child != nullptr; child = child->m_Next) {
        // n drops only on a match: for children a, b, a, asking for a with n 1 passes the first
        // and returns the third. A negative n finds nothing.
        if (SameText(child->Name(), name) && n-- == 0) return child;
    }
    return nullptr;
}

MlHslTree* MlHslTree::FindNextSibling(const char* name) const {
    for (MlHslTree* node = m_Next; node != nullptr; node = node->m_Next) {
        if (SameText(node->Name(), name)) return node;
    }
    return nullptr;
}

int32_t MlHslTree::CountChildren() const {
    int32_t n = 0;
    for (MlHslTree* child = m_FirstChild; child != nullptr; child = child->m_Next) ++n;
    return n;
}

int32_t MlHslTree::CountChildrenNamed(const char* name) const {
    int32_t n = 0;
    for (MlHslTree* child = m_FirstChild; child != nullptr; child = child->m_Next) n += SameText(child->Name(), name);
    return n;
}

int32_t MlHslTree::DeleteChild(int32_t index) {
    MlHslTree* child = GetChild(index);
    delete child;
    return child != nullptr;
}

int32_t MlHslTree::DeleteChildNamed(const char* name, int32_t n) {
    MlHslTree* child = FindChild(name, n);
    delete child;
    return child != nullptr;
}

void MlHslTree::SetSymbol(const char* name) { SetSymbol(MlString(name)); }

void MlHslTree::SetSymbol(const MlString& name) {
    m_Kind = ML_HSL_KIND_SYMBOL;
    m_Value.SetText(name);
}

void MlHslTree::SetValue(const MlHslValue& value) {
    m_Kind = ML_HSL_KIND_VALUE;
    m_Value = value;
}

MlHslProperty* MlHslTree::FindProperty(const char* key) const {
    for (MlHslProperty* p = m_Properties; p != nullptr; p = p->next) {
        if (SameText(p->key, key)) return p;
    }
    return nullptr;
}

MlHslProperty* MlHslTree::PropertyAt(int32_t index) const {
    if (index < 0) return nullptr;
    MlHslProperty* p = m_Properties;
    for (; p != nullptr && index > 0; --index) p = p->next;
    return p;
}

void MlHslTree::SetProperty(const char* key, const MlHslValue& value) { SetProperty(MlString(key), value); }

void MlHslTree::SetProperty(const MlString& key, const MlHslValue& value) {
    if (MlHslProperty* existing = FindProperty(key.CStr())) {
        existing->value = value;
        return;
    }
    auto* record = new MlHslProperty{key, value, MlString(), nullptr};
    // Pointing at the link instead of the record lets an empty list and a longer one be extended
    // the same way; appending keeps the order in which keys were first set.
    MlHslProperty** tail = &m_Properties;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = record;
}

int32_t MlHslTree::HasProperty(const char* key) const { return FindProperty(key) != nullptr; }

int32_t MlHslTree::DeleteProperty(const char* key) {
    // link addresses the pointer that leads to the record, so removing the first one needs no
    // special case.
    for (MlHslProperty** link = &m_Properties; *link != nullptr; link = &(*link)->next) {
        if (SameText((*link)->key, key)) {
            MlHslProperty* record = *link;
            *link = record->next;
            delete record;
            return 1;
        }
    }
    return 0;
}

int32_t MlHslTree::CountProperties() const {
    int32_t n = 0;
    for (MlHslProperty* p = m_Properties; p != nullptr; p = p->next) ++n;
    return n;
}

MlString MlHslTree::GetPropertyKey(int32_t index) const {
    MlHslProperty* p = PropertyAt(index);
    return p != nullptr ? p->key : MlString();
}

MlHslValue MlHslTree::GetPropertyValue(int32_t index, const MlHslValue& fallback) const {
    MlHslProperty* p = PropertyAt(index);
    return p != nullptr ? p->value : fallback;
}

MlHslValue MlHslTree::GetPropertyValue(const char* key, const MlHslValue& fallback) const {
    MlHslProperty* p = FindProperty(key);
    return p != nullptr ? p->value : fallback;
}

MlString MlHslTree::GetPropertyComment(int32_t index) const {
    MlHslProperty* p = PropertyAt(index);
    return p != nullptr ? p->comment : MlString();
}

MlString MlHslTree::GetPropertyComment(const char* key) const {
    MlHslProperty* p = FindProperty(key);
    return p != nullptr ? p->comment : MlString();
}

int32_t MlHslTree::SetPropertyComment(int32_t index, const MlString& comment) {
    MlHslProperty* p = PropertyAt(index);
    if (p != nullptr) p->comment = comment;
    return p != nullptr;
}

int32_t MlHslTree::SetPropertyComment(const char* key, const MlString& comment) {
    MlHslProperty* p = FindProperty(key);
    if (p != nullptr) p->comment = comment;
    return p != nullptr;
}

void MlHslTree::SetPropertyValueText(const char* key, const MlString& text) {
    MlHslProperty* p = FindProperty(key);
    if (p == nullptr) {
        MlHslValue value;
        value.SetText(text);
        SetProperty(key, value);
        return;
    }
    // The new text takes the old type and is converted on next use: an integer property given "42"
    // reads as 42.
    p->value = MlHslValue(p->value.Type(), text);
}

MlHslRoot::MlHslRoot() {
    SetSymbol("ROOT");
    // Comes after SetSymbol, which sets the kind to ML_HSL_KIND_SYMBOL.
    m_Kind = ML_HSL_KIND_ROOT;
}

MlHslRoot::~MlHslRoot() = default;
