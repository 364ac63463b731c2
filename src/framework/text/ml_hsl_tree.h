// Hierarchical string lists: trees of named nodes with typed values and key-value properties.
// Names, values and comments are MlString texts; key and name comparisons are exact bytes.
#pragma once

#include <cstdint>

#include "framework/text/ml_string.h"

inline constexpr int32_t ML_HSL_KIND_VALUE = 0;
inline constexpr int32_t ML_HSL_KIND_SYMBOL = 1;
inline constexpr int32_t ML_HSL_KIND_ROOT = 2;
inline constexpr int32_t ML_HSL_KIND_UNFILLED = -2;  // a fresh child before it is set

inline constexpr uint32_t ML_HSL_TYPE_INTEGER = 0;
inline constexpr uint32_t ML_HSL_TYPE_REAL = 1;
inline constexpr uint32_t ML_HSL_TYPE_STRING = 2;
// Set while the number has not yet been converted from the text.
inline constexpr uint32_t ML_HSL_TYPE_UNCONVERTED = 0x80000000u;

// A typed value: its text and, for integers and reals, the number converted from it on first use.
class MlHslValue {
public:
    MlHslValue() = default;
    // A value read from text: converted to a number when first asked for.
    MlHslValue(uint32_t type, const MlString& text) : m_Text(text), m_Type(type | ML_HSL_TYPE_UNCONVERTED) {}

    // Type 0: the number; 1: the float truncated; 2: atoi of the text; else 0.
    int32_t AsInt() const;
    // Type 0: the number converted; 1: the number; 2: atof of the text; else 0.
    float AsFloat() const;
    // A string in double quotes; other values as their text, an empty one regenerated from the
    // number with "%d" or "%f".
    MlString ToText() const;

    void SetText(const MlString& text);  // a string value
    void SetInt(int32_t value);
    void SetFloat(float value);

    // The value type without the unconverted bit.
    uint32_t Type() const { return m_Type & ~ML_HSL_TYPE_UNCONVERTED; }
    uint32_t RawType() const { return m_Type; }
    const MlString& Text() const { return m_Text; }

private:
    friend class MlHslTree;
    void Convert() const;

    union Number {
        int32_t i;
        float f;
    };

    mutable MlString m_Text;
    mutable Number m_Number{0};
    mutable uint32_t m_Type = ML_HSL_TYPE_STRING;
};

struct MlHslProperty {
    MlString key;
    MlHslValue value;
    MlString comment;
    MlHslProperty* next = nullptr;
};

class MlHslRoot;

class MlHslTree {
public:
    MlHslTree() = default;
    // Deletes every descendant and unlinks the node from its parent and siblings.
    virtual ~MlHslTree();
    MlHslTree(const MlHslTree&) = delete;
    MlHslTree& operator=(const MlHslTree&) = delete;

    // Appends an empty child (kind -2) and returns it.
    MlHslTree* AddChild();
    // At position 0 or less (or with no children) first; beyond the end last.
    MlHslTree* InsertChild(int32_t position);
    MlHslTree* AddValue(const MlHslValue& value);
    // Re-parents every child of the other tree here at the position, then deletes the other
    // tree. 0 (and nothing changes) when the other tree is this one or holds it.
    int32_t MoveChildrenFrom(MlHslTree* other, int32_t position);
    // Unlinks the node and returns a new root that holds it as its only child.
    MlHslRoot* Detach();
    // A new root that is a deep copy of the node itself.
    MlHslRoot* CloneAsRoot() const;
    // A new root whose only child is a deep copy of the node.
    MlHslRoot* CloneUnderRoot() const;
    // Deep copy of kind, type, number, name, properties and children (the comment stays).
    void CopyFrom(const MlHslTree& other);

    MlHslTree* GetChild(int32_t index) const;
    MlHslTree* NextSibling() const { return m_Next; }
    MlHslTree* PrevSibling() const { return m_Prev; }
    MlHslTree* Parent() const { return m_Parent; }
    MlHslTree* FirstChild() const { return m_FirstChild; }
    MlHslTree* LastChild() const { return m_LastChild; }
    // The n-th child (from 0) whose text equals the name.
    MlHslTree* FindChild(const char* name, int32_t n = 0) const;
    MlHslTree* FindNextSibling(const char* name) const;
    int32_t CountChildren() const;
    int32_t CountChildrenNamed(const char* name) const;
    // 1 when a child was deleted, else 0.
    int32_t DeleteChild(int32_t index);
    int32_t DeleteChildNamed(const char* name, int32_t n = 0);

    void SetSymbol(const char* name);
    void SetSymbol(const MlString& name);
    void SetValue(const MlHslValue& value);

    int32_t Kind() const { return m_Kind; }
    // The symbol's name or the value's text.
    const MlString& Name() const { return m_Value.m_Text; }
    const MlHslValue& Value() const { return m_Value; }
    const MlString& Comment() const { return m_Comment; }
    void SetComment(const MlString& comment) { m_Comment = comment; }

    // Replaces the value of an existing key (its comment stays), else appends a record.
    void SetProperty(const char* key, const MlHslValue& value);
    void SetProperty(const MlString& key, const MlHslValue& value);
    int32_t HasProperty(const char* key) const;
    // Removes the first record with the key; 1 when one was removed.
    int32_t DeleteProperty(const char* key);
    int32_t CountProperties() const;
    // "" when out of range.
    MlString GetPropertyKey(int32_t index) const;
    MlHslValue GetPropertyValue(int32_t index, const MlHslValue& fallback = MlHslValue()) const;
    MlHslValue GetPropertyValue(const char* key, const MlHslValue& fallback = MlHslValue()) const;
    MlString GetPropertyComment(int32_t index) const;
    MlString GetPropertyComment(const char* key) const;
    // 1 when the property exists, else 0.
    int32_t SetPropertyComment(int32_t index, const MlString& comment);
    int32_t SetPropertyComment(const char* key, const MlString& comment);
    // Sets the text of the key's value (read again as its type); a missing key gets a string value.
    void SetPropertyValueText(const char* key, const MlString& text);
    const MlHslProperty* FirstProperty() const { return m_Properties; }

protected:
    int32_t m_Kind = ML_HSL_KIND_UNFILLED;

private:
    void Unlink();
    void LinkBefore(MlHslTree* child, MlHslTree* before);
    void ClearChildren();
    void ClearProperties();
    MlHslProperty* FindProperty(const char* key) const;
    MlHslProperty* PropertyAt(int32_t index) const;

    MlHslValue m_Value;
    MlString m_Comment;
    MlHslTree* m_Next = nullptr;
    MlHslTree* m_Prev = nullptr;
    MlHslTree* m_Parent = nullptr;
    MlHslTree* m_FirstChild = nullptr;
    MlHslTree* m_LastChild = nullptr;
    MlHslProperty* m_Properties = nullptr;
};

// The node that holds a document: kind 2, a string named "ROOT".
class MlHslRoot : public MlHslTree {
public:
    MlHslRoot();
    ~MlHslRoot() override;
};
