/*
 * Runs the tagged union behind the document model: the kind tells which payload is live, and
 * strings, arrays and objects sit on the heap with one owning value each. Constructors and copies
 * allocate a payload, moves hand the pointer over, and clear() frees it and leaves the value
 * undefined. Indexing goes through the value into its Array or Object, where the mutable forms add
 * missing entries as null and the read-only forms answer one shared null. A wrong kind throws
 * Exception from the as_ accessors but std::out_of_range from at().
 */
#include "util/json/json_value.h"

#include <stdexcept>
#include <utility>

namespace prj::json {

namespace {

[[noreturn]] void kind_mismatch() {
    throw Exception("ValueKind mismatch.");
}

}  // namespace

// Built on the first call, so it is ready even for static initialisers in other files. Being
// static, it lets read-only lookups return a reference when there is no element to refer to.
const Value& null_value() {
    static const Value kNull{Null()};
    return kNull;
}

// ---- Value ----

Value::Value(const Null&) : m_Kind(ValueKind::Null) {}
Value::Value(const Boolean& b) : m_Kind(ValueKind::Boolean) {
    m_Bool = b.value();
}
Value::Value(const Number& n) : m_Kind(ValueKind::Number) {
    m_Number = n.value();
}
Value::Value(const char* s) : m_Kind(ValueKind::String) {
    m_String = new std::string(s);
}
Value::Value(const std::string& s) : m_Kind(ValueKind::String) {
    m_String = new std::string(s);
}
Value::Value(const String& s) : m_Kind(ValueKind::String) {
    m_String = new std::string(s.str());
}
Value::Value(const Array& a) : m_Kind(ValueKind::Array) {
    m_Array = new Array(a);
}
Value::Value(const Object& o) : m_Kind(ValueKind::Object) {
    m_Object = new Object(o);
}
Value::Value(const Value& other) {
    copy_from(other);
}

Value::Value(Value&& other) noexcept {
    take(other);
}

// Overwrites the payload without freeing it, so this value must own nothing on entry. Marking
// other undefined at the end keeps a single owner; otherwise both destructors would delete the
// same pointer.
void Value::take(Value& other) noexcept {
    m_Kind = other.m_Kind;
    switch (m_Kind) {
        case ValueKind::Boolean:
            m_Bool = other.m_Bool;
            break;
        case ValueKind::Number:
            m_Number = other.m_Number;
            break;
        case ValueKind::String:
            m_String = other.m_String;
            break;
        case ValueKind::Object:
            m_Object = other.m_Object;
            break;
        case ValueKind::Array:
            m_Array = other.m_Array;
            break;
        default:
            break;
    }
    other.m_Kind = ValueKind::Undefined;
}

// Like take(), expects a value that owns nothing. Copying an Array or Object copies its elements
// through this same path, which makes the copy deep.
void Value::copy_from(const Value& other) {
    switch (other.m_Kind) {
        case ValueKind::Boolean:
            m_Bool = other.m_Bool;
            break;
        case ValueKind::Number:
            m_Number = other.m_Number;
            break;
        case ValueKind::String:
            m_String = new std::string(*other.m_String);
            break;
        case ValueKind::Object:
            m_Object = new Object(*other.m_Object);
            break;
        case ValueKind::Array:
            m_Array = new Array(*other.m_Array);
            break;
        default:
            break;
    }
    m_Kind = other.m_Kind;
}

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    if (m_Kind == other.m_Kind) {
        switch (m_Kind) {
            case ValueKind::Boolean:
                m_Bool = other.m_Bool;
                break;
            case ValueKind::Number:
                m_Number = other.m_Number;
                break;
            case ValueKind::String:
                *m_String = *other.m_String;
                break;
            case ValueKind::Object:
                *m_Object = *other.m_Object;
                break;
            case ValueKind::Array:
                *m_Array = *other.m_Array;
                break;
            default:
                break;
        }
        return *this;
    }
    // Copy first: other may live inside this value's own tree.
    Value copy(other);
    *this = std::move(copy);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // The payload is detached before clear() runs, because in v = std::move(v["a"]) other lives
    // inside the tree that clear() deletes.
    Value taken(std::move(other));
    clear();
    take(taken);
    return *this;
}

void Value::clear() {
    switch (m_Kind) {
        case ValueKind::String:
            delete m_String;
            break;
        case ValueKind::Object:
            delete m_Object;
            break;
        case ValueKind::Array:
            delete m_Array;
            break;
        default:
            break;
    }
    // Without this reset the destructor would delete the payload a second time after an explicit
    // clear().
    m_Kind = ValueKind::Undefined;
}

// Drops the old payload and starts an empty one. The kind is set last, so if the allocation
// throws, the value is left undefined and not with a kind whose pointer is invalid. Only Object
// and Array get a payload here.
void Value::become(ValueKind kind) {
    clear();
    if (kind == ValueKind::Object) m_Object = new Object();
    if (kind == ValueKind::Array) m_Array = new Array();
    m_Kind = kind;
}

bool Value::as_bool() const {
    if (!is_boolean()) kind_mismatch();
    return m_Bool;
}
double Value::as_number() const {
    if (!is_number()) kind_mismatch();
    return m_Number;
}
std::string Value::as_string() const {
    if (!is_string()) kind_mismatch();
    return *m_String;
}
Array& Value::as_array() {
    if (!is_array()) kind_mismatch();
    return *m_Array;
}
const Array& Value::as_array() const {
    if (!is_array()) kind_mismatch();
    return *m_Array;
}
Object& Value::as_object() {
    if (!is_object()) kind_mismatch();
    return *m_Object;
}
const Object& Value::as_object() const {
    if (!is_object()) kind_mismatch();
    return *m_Object;
}

Value& Value::at(const std::string& key) {
    if (!is_object()) throw std::out_of_range("Value::at()");
    return m_Object->at(key);
}
const Value& Value::at(const std::string& key) const {
    if (!is_object()) throw std::out_of_range("Value::at()const");
    // In a const method m_Object is a const pointer to a mutable Object, so the cast is what
    // selects the read-only overload.
    return static_cast<const Object&>(*m_Object).at(key);
}
Value& Value::at(std::size_t index) {
    if (!is_array()) throw std::out_of_range("Value::at()");
    return m_Array->at(index);
}
const Value& Value::at(std::size_t index) const {
    if (!is_array()) throw std::out_of_range("Value::at()const");
    return static_cast<const Array&>(*m_Array).at(index);
}

// A value of another kind loses its content: after v = 5, v["a"] = 1 leaves {"a": 1}.
Value& Value::operator[](const std::string& key) {
    if (!is_object()) become(ValueKind::Object);
    return (*m_Object)[key];
}
// On a null value, v[2] = "x" grows the new array to three elements and gives [null, null, "x"].
Value& Value::operator[](std::size_t index) {
    if (!is_array()) {
        become(ValueKind::Array);
        m_Array->grow(index + 1);
    }
    return (*m_Array)[index];
}
const Value& Value::operator[](const std::string& key) const {
    if (!is_object()) return null_value();
    // Without the cast the mutable overload would run and insert a null member into a value the
    // caller holds as const.
    return static_cast<const Object&>(*m_Object)[key];
}
const Value& Value::operator[](std::size_t index) const {
    if (!is_array()) return null_value();
    return static_cast<const Array&>(*m_Array)[index];
}

// Kinds must match first, so undefined differs from null and the number 1 differs from true. Two
// undefined values are equal, as are two nulls.
bool operator==(const Value& a, const Value& b) {
    if (a.m_Kind != b.m_Kind) return false;
    switch (a.m_Kind) {
        case ValueKind::Boolean:
            return a.m_Bool == b.m_Bool;
        case ValueKind::Number:
            return a.m_Number == b.m_Number;
        case ValueKind::String:
            return *a.m_String == *b.m_String;
        case ValueKind::Object:
            return *a.m_Object == *b.m_Object;
        case ValueKind::Array:
            return *a.m_Array == *b.m_Array;
        default:
            return true;
    }
}

// Different kinds compare by their ValueKind numbers alone: true < 0 holds, since Boolean is 1 and
// Number is 2. Equal kinds compare their payloads.
bool operator<(const Value& a, const Value& b) {
    if (a.m_Kind != b.m_Kind) return static_cast<int32_t>(a.m_Kind) < static_cast<int32_t>(b.m_Kind);
    switch (a.m_Kind) {
        case ValueKind::Boolean:
            return a.m_Bool < b.m_Bool;
        case ValueKind::Number:
            return a.m_Number < b.m_Number;
        case ValueKind::String:
            return *a.m_String < *b.m_String;
        case ValueKind::Object:
            return *a.m_Object < *b.m_Object;
        case ValueKind::Array:
            return *a.m_Array < *b.m_Array;
        default:
            return false;
    }
}

// ---- Typed classes ----

Null::Null(const Value& v) {
    // An undefined value is refused too; only a real null converts.
    if (!v.is_null()) kind_mismatch();
}

Array::Array(const Value& v) : m_Elements(v.as_array().m_Elements) {}

Value& Array::at(std::size_t index) {
    if (index >= size()) throw std::out_of_range("Array::at()");
    return m_Elements[index];
}
const Value& Array::at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("Array::at()const");
    return m_Elements[index];
}
// Growing may reallocate the vector, so references, pointers and iterators into the array taken
// earlier can become invalid.
Value& Array::operator[](std::size_t index) {
    grow(index + 1);
    return m_Elements[index];
}
const Value& Array::operator[](std::size_t index) const {
    return index < size() ? m_Elements[index] : null_value();
}
void Array::grow(std::size_t n) {
    // Never shrinks. The filler is passed explicitly because a default-constructed Value is
    // undefined, not null.
    if (m_Elements.size() < n) m_Elements.resize(n, null_value());
}

Object::Object(const Value& v) : m_Members(v.as_object().m_Members) {}

Value& Object::at(const std::string& key) {
    const auto it = m_Members.find(key);
    if (it == m_Members.end()) throw std::out_of_range("Object::at()");
    return it->second;
}
const Value& Object::at(const std::string& key) const {
    const auto it = m_Members.find(key);
    if (it == m_Members.end()) throw std::out_of_range("Object::at()const");
    return it->second;
}
Value& Object::operator[](const std::string& key) {
    auto it = m_Members.find(key);
    // The map's own operator[] would insert an undefined value, so a missing key is added as null
    // by hand.
    if (it == m_Members.end()) it = m_Members.emplace(key, null_value()).first;
    return it->second;
}
const Value& Object::operator[](const std::string& key) const {
    const Value* v = find(key);
    return v != nullptr ? *v : null_value();
}
Value* Object::find(const std::string& key) {
    const auto it = m_Members.find(key);
    return it == m_Members.end() ? nullptr : &it->second;
}
const Value* Object::find(const std::string& key) const {
    const auto it = m_Members.find(key);
    return it == m_Members.end() ? nullptr : &it->second;
}
// Falls back only when the key is missing; a member that holds null is returned as null.
Value Object::get(const std::string& key, const Value& def) const {
    const Value* v = find(key);
    return v != nullptr ? *v : def;
}
// A missing key and a member of another kind both give the default. The same holds for numbers:
// with {"port": "80"}, get_number("port", 1) finds a string and returns 1.
bool Object::get_bool(const std::string& key, bool def) const {
    const Value* v = find(key);
    return v != nullptr ? v->get_bool(def) : def;
}
double Object::get_number(const std::string& key, double def) const {
    const Value* v = find(key);
    return v != nullptr ? v->get_number(def) : def;
}
std::string Object::get_string(const std::string& key, const std::string& def) const {
    const Value* v = find(key);
    return v != nullptr ? v->get_string(def) : def;
}

}  // namespace prj::json
