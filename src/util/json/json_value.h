// The library's JSON document model: Value holds any JSON value and owns its tree alone (copies
// are deep); Null, Boolean, Number, String, Array and Object hold one kind each. Object keeps its
// members in ascending byte order of the keys, one per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "util/json/json_format.h"

namespace prj::json {

// Thrown for kind mismatches and for calls StreamWriter refuses. Failed at() lookups throw
// std::out_of_range, which is unrelated to this type, so code that uses both needs a handler for
// each.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_Message(std::move(message)) {}
    const char* what() const noexcept override { return m_Message.c_str(); }

private:
    std::string m_Message;
};

// The numbers order values of different kinds.
enum class ValueKind : int32_t {
    // The state of a default-constructed, cleared or moved-from value. It is distinct from JSON
    // null, and is_null() answers false for it.
    Undefined = -1,
    Null = 0,
    Boolean = 1,
    Number = 2,
    String = 3,
    Object = 4,
    Array = 5
};

// Declared ahead because Value names these types in its constructors and payload pointers, while
// Array and Object in turn need the complete Value for their containers.
class Null;
class Boolean;
class Number;
class String;
class Array;
class Object;

class Value {
public:
    Value() = default;
    Value(const Null&);
    Value(bool b) : m_Kind(ValueKind::Boolean) { m_Bool = b; }
    Value(const Boolean& b);
    // Without this overload an int would convert equally well to bool and to double, and the call
    // would be ambiguous. A long or std::size_t argument still is, so cast it to int or double
    // first.
    Value(int n) : m_Kind(ValueKind::Number) { m_Number = n; }
    Value(double n) : m_Kind(ValueKind::Number) { m_Number = n; }
    Value(const Number& n);
    // Keeps string literals from becoming booleans: the built-in conversion from pointer to bool
    // would win over building a std::string. The text is copied.
    Value(const char* s);
    Value(const std::string& s);
    Value(const String& s);
    Value(const Array& a);
    Value(const Object& o);
    Value(const Value& other);
    // Being noexcept matters for Array: a std::vector that reallocates moves its elements only if
    // that cannot throw, and would otherwise deep-copy every subtree.
    Value(Value&& other) noexcept;
    ~Value() { clear(); }

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    ValueKind kind() const { return m_Kind; }
    bool is_undefined() const { return m_Kind == ValueKind::Undefined; }
    bool is_null() const { return m_Kind == ValueKind::Null; }
    bool is_boolean() const { return m_Kind == ValueKind::Boolean; }
    bool is_number() const { return m_Kind == ValueKind::Number; }
    bool is_string() const { return m_Kind == ValueKind::String; }
    bool is_object() const { return m_Kind == ValueKind::Object; }
    bool is_array() const { return m_Kind == ValueKind::Array; }

    // Frees the payload and leaves the value undefined, not null.
    void clear();

    // Kind-checked: a mismatch throws Exception("ValueKind mismatch.").
    bool as_bool() const;
    double as_number() const;
    // Returns a copy, so editing the result does not change the value.
    std::string as_string() const;
    // Refers to the payload itself, so edits go into the tree. The reference dies when this value
    // is cleared, destroyed or given another kind.
    Array& as_array();
    const Array& as_array() const;
    Object& as_object();
    const Object& as_object() const;

    // The payload when the kind matches, else the default; never throw.
    bool get_bool(bool def) const { return is_boolean() ? m_Bool : def; }
    double get_number(double def) const { return is_number() ? m_Number : def; }
    std::string get_string(const std::string& def) const { return is_string() ? *m_String : def; }

    // Throws std::out_of_range for a missing key or index and also when the value is not an object
    // or array to begin with. Unlike operator[], it adds nothing.
    Value& at(const std::string& key);
    const Value& at(const std::string& key) const;
    Value& at(std::size_t index);
    const Value& at(std::size_t index) const;

    // Mutable forms turn a value of another kind into an empty object / a null-filled array first.
    Value& operator[](const std::string& key);
    Value& operator[](const char* key) { return (*this)[std::string(key)]; }
    Value& operator[](std::size_t index);
    Value& operator[](int index) { return (*this)[static_cast<std::size_t>(index)]; }
    // Read-only forms answer the shared null constant for a missing element or another kind.
    const Value& operator[](const std::string& key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string(key)]; }
    const Value& operator[](std::size_t index) const;
    // Takes v[0] as an exact match; a literal 0 would otherwise convert equally well to
    // std::size_t and to a null const char*. A negative index becomes a huge one, past the end,
    // and so answers null.
    const Value& operator[](int index) const { return (*this)[static_cast<std::size_t>(index)]; }

    friend bool operator==(const Value& a, const Value& b);
    friend bool operator<(const Value& a, const Value& b);

    void write(std::ostream& out, const WriteFormat& format) const;
    void write(std::ostream& out) const { write(out, WriteFormat()); }
    void dump(std::ostream& out) const;
    void dump() const;

private:
    void become(ValueKind kind);
    void copy_from(const Value& other);
    void take(Value& other) noexcept;  // steals other's payload, leaving it undefined

    ValueKind m_Kind = ValueKind::Undefined;
    // Only the member that m_Kind names may be read, so the two must change together. Object and
    // Array are held by pointer because they are incomplete here and contain Values themselves.
    // The pointers own their targets, but the union frees nothing by itself; that is left to
    // clear().
    union {
        bool m_Bool;
        double m_Number;
        std::string* m_String;
        Object* m_Object;
        Array* m_Array;
    };
};

// The process-wide read-only null value.
const Value& null_value();

class Null {
public:
    Null() = default;
    explicit Null(const Value& v);
    friend bool operator==(const Null&, const Null&) { return true; }
    friend bool operator<(const Null&, const Null&) { return false; }
    void write(std::ostream& out) const;
    void dump(std::ostream& out) const;
    void dump() const;
};

class Boolean {
public:
    Boolean(bool b = false) : m_Value(b) {}
    // Throws Exception unless v holds a boolean; Number and String check their own kinds the same
    // way. Being explicit, the throwing conversion does not happen unnoticed.
    explicit Boolean(const Value& v) : m_Value(v.as_bool()) {}
    bool value() const { return m_Value; }
    friend bool operator==(const Boolean& a, const Boolean& b) { return a.m_Value == b.m_Value; }
    // Without this overload, comparing with a plain bool would be ambiguous, since bool converts
    // to both Boolean and Value.
    friend bool operator==(const Boolean& a, bool b) { return a.m_Value == b; }
    // A value of another kind is simply unequal; testing the kind first keeps as_bool() from
    // throwing.
    friend bool operator==(const Boolean& a, const Value& b) {
        return b.is_boolean() && b.as_bool() == a.m_Value;
    }
    friend bool operator<(const Boolean& a, const Boolean& b) { return a.m_Value < b.m_Value; }
    void write(std::ostream& out) const;
    void dump(std::ostream& out) const;
    void dump() const;

private:
    bool m_Value;
};

class Number {
public:
    Number(double n = 0) : m_Value(n) {}
    explicit Number(const Value& v) : m_Value(v.as_number()) {}
    Number& operator=(double n) {
        m_Value = n;
        return *this;
    }
    double value() const { return m_Value; }
    friend bool operator==(const Number& a, const Number& b) { return a.m_Value == b.m_Value; }
    friend bool operator==(const Number& a, double b) { return a.m_Value == b; }
    friend bool operator<(const Number& a, const Number& b) { return a.m_Value < b.m_Value; }
    void write(std::ostream& out) const;
    void dump(std::ostream& out) const;
    void dump() const;

private:
    double m_Value;
};

class String {
public:
    String() = default;
    String(std::string s) : m_Value(std::move(s)) {}
    // Lets a literal convert implicitly to String, which through std::string would take two
    // user-defined conversions where the language allows one.
    String(const char* s) : m_Value(s) {}
    explicit String(const Value& v) : m_Value(v.as_string()) {}
    const std::string& str() const { return m_Value; }
    friend bool operator==(const String& a, const String& b) { return a.m_Value == b.m_Value; }
    friend bool operator==(const String& a, const std::string& b) { return a.m_Value == b; }
    friend bool operator<(const String& a, const String& b) { return a.m_Value < b.m_Value; }
    void write(std::ostream& out) const;
    void dump(std::ostream& out) const;
    void dump() const;

private:
    std::string m_Value;
};

class Array {
public:
    using container = std::vector<Value>;
    Array() = default;
    explicit Array(const Value& v);

    std::size_t size() const { return m_Elements.size(); }
    bool empty() const { return m_Elements.empty(); }
    Value& at(std::size_t index);
    const Value& at(std::size_t index) const;
    Value& operator[](std::size_t index);
    const Value& operator[](std::size_t index) const;
    // Never grows the array; past the end it answers nullptr. A later push_back or growth may move
    // the elements and leave the pointer dangling.
    Value* find(std::size_t index) { return index < size() ? &m_Elements[index] : nullptr; }
    const Value* find(std::size_t index) const { return index < size() ? &m_Elements[index] : nullptr; }
    // Returns a copy either way, so the result does not depend on the lifetime of the array or of
    // def.
    Value get(std::size_t index, const Value& def) const { return index < size() ? m_Elements[index] : def; }
    void push_back(const Value& v) { m_Elements.push_back(v); }
    void set(std::size_t index, const Value& v) { (*this)[index] = v; }
    void clear() { m_Elements.clear(); }
    // Appends null copies until the array holds n elements.
    void grow(std::size_t n);

    container::iterator begin() { return m_Elements.begin(); }
    container::iterator end() { return m_Elements.end(); }
    container::const_iterator begin() const { return m_Elements.begin(); }
    container::const_iterator end() const { return m_Elements.end(); }

    friend bool operator==(const Array& a, const Array& b) { return a.m_Elements == b.m_Elements; }
    // Compares element by element, and the first difference decides: [1, 9] < [2] because 1 < 2.
    // When one array is a prefix of the other, the shorter is less.
    friend bool operator<(const Array& a, const Array& b) { return a.m_Elements < b.m_Elements; }

    void write(std::ostream& out, const WriteFormat& format) const;
    void write(std::ostream& out) const { write(out, WriteFormat()); }
    void dump(std::ostream& out) const;
    void dump() const;

private:
    container m_Elements;
};

class Object {
public:
    using container = std::map<std::string, Value>;
    Object() = default;
    explicit Object(const Value& v);

    std::size_t size() const { return m_Members.size(); }
    bool empty() const { return m_Members.empty(); }
    Value& at(const std::string& key);
    const Value& at(const std::string& key) const;
    Value& operator[](const std::string& key);
    const Value& operator[](const std::string& key) const;
    // Answers nullptr for a missing key and inserts nothing. The pointer stays valid while other
    // members are added or erased, since map nodes do not move.
    Value* find(const std::string& key);
    const Value* find(const std::string& key) const;
    // Tells a member that holds null from a missing one, which the read-only operator[] answers
    // alike.
    bool contains(const std::string& key) const { return m_Members.count(key) != 0; }
    Value get(const std::string& key, const Value& def) const;
    bool get_bool(const std::string& key, bool def) const;
    double get_number(const std::string& key, double def) const;
    std::string get_string(const std::string& key, const std::string& def) const;
    void set(const std::string& key, const Value& v) { m_Members[key] = v; }
    // Returns the number of members removed, 1 or 0, so an unknown key is not an error.
    std::size_t erase(const std::string& key) { return m_Members.erase(key); }
    void clear() { m_Members.clear(); }

    // Iteration may change the values but not the keys, which the map holds as const to protect
    // its order.
    container::iterator begin() { return m_Members.begin(); }
    container::iterator end() { return m_Members.end(); }
    container::const_iterator begin() const { return m_Members.begin(); }
    container::const_iterator end() const { return m_Members.end(); }

    // The order in which members were added does not matter, since both maps are sorted by key.
    friend bool operator==(const Object& a, const Object& b) { return a.m_Members == b.m_Members; }
    // Walks both maps in key order and compares each key before its value: {"a": 2} < {"b": 1}
    // because "a" < "b" settles it before the numbers are looked at.
    friend bool operator<(const Object& a, const Object& b) { return a.m_Members < b.m_Members; }

    void write(std::ostream& out, const WriteFormat& format) const;
    void write(std::ostream& out) const { write(out, WriteFormat()); }
    void dump(std::ostream& out) const;
    void dump() const;

private:
    container m_Members;
};

}  // namespace prj::json
