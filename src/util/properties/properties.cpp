/*
 * Looks up, loads and writes string properties that can fall back on a chain of default tables.
 * Reads go through lookup, which tries the object's own table first and then each set of defaults.
 * The writers cover only the object's own entries, in table order, and leave the defaults out.
 * Escaping is delegated to the properties_text and XML helpers.
 */
#include "util/properties/properties.h"

#include <ostream>
#include <stdexcept>

#include "util/encoding/hex_url.h"
#include "util/properties/properties_text.h"
#include "util/string/string_util.h"
#include "util/xml/xml_escape.h"

namespace prj {

const std::string* Properties::lookup(const std::string& key) const {
    // The nearest table wins, so an own entry hides a default of the same key. The chain must end
    // in null, as a cycle would never finish for a missing key.
    for (const Properties* p = this; p != nullptr; p = p->m_Defaults) {
        const auto it = p->m_Table.find(key);
        if (it != p->m_Table.end()) return &it->second;
    }
    return nullptr;
}

std::string Properties::get(const std::string& key, const std::string& def) const {
    const std::string* v = lookup(key);
    return v != nullptr ? *v : def;
}

const std::string& Properties::at(const std::string& key) const {
    const std::string* v = lookup(key);
    if (v == nullptr) throw std::out_of_range("Properties::at()");
    return *v;
}

std::vector<std::string> Properties::keys() const {
    // Defaults come first, innermost first, and nothing is filtered: a key present in both tables
    // is listed twice.
    std::vector<std::string> out = m_Defaults != nullptr ? m_Defaults->keys() : std::vector<std::string>();
    for (const auto& entry : m_Table) out.push_back(entry.first);
    return out;
}

void Properties::load_query(const std::string& query) {
    m_Table.clear();
    // Splitting happens before decoding, so an encoded %26 or %3D inside a value does not act as a
    // separator. In "a=1&b" the key b gets an empty value.
    for (const std::string& token : StringList(query, "&")) {
        const StringList parts(token, "=");
        if (parts.empty()) continue;
        const std::string key = url_decode(parts[0]);
        if (key.empty()) continue;
        put(key, parts.size() > 1 ? url_decode(parts[1]) : std::string());
    }
}

void Properties::store(std::ostream& out, const std::string& comments, const std::string& date) const {
    properties_text::write_comment_lines(out, comments);
    properties_text::write_comment_lines(out, date);
    for (const auto& [key, value] : m_Table) {
        properties_text::write_escaped_entry(out, key.data(), key.size(), value.data(), value.size());
    }
}

void Properties::store(std::ostream& out, const std::string& comments) const {
    store(out, comments, properties_text::current_utc_stamp());
}

void Properties::store_xml(std::ostream& out, const std::string& comments) const {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!DOCTYPE properties SYSTEM \"http://java.sun.com/dtd/properties.dtd\">\n"
        << "<properties>\n"
        << "<comments>" << xml_escape(comments) << "</comments>\n";
    std::string key_text;
    std::string value_text;
    for (const auto& [key, value] : m_Table) {
        // The helpers append, so the reused strings must be emptied for each entry.
        key_text.clear();
        value_text.clear();
        properties_text::append_escaped_key(key_text, key.data(), key.size());
        properties_text::append_escaped_value(value_text, value.data(), value.size());
        // Two layers of escaping apply, properties first and XML outside, so a reader has to undo
        // the XML layer first.
        out << "<entry key=\"" << xml_escape(key_text) << "\">" << xml_escape(value_text) << "</entry>\n";
    }
    out << "</properties>\n";
}

void Properties::list(std::ostream& out) const {
    // Written raw, without escaping, so a value containing a line break spans several lines.
    for (const auto& [key, value] : m_Table) out << key << '=' << value << '\n';
}

std::string expand_references(const std::string& text, const Properties& table) {
    std::string out;
    std::string::size_type pos = 0;
    for (;;) {
        const auto open = text.find("${", pos);
        if (open == std::string::npos) break;
        const auto close = text.find('}', open + 2);
        if (close == std::string::npos) break;
        out.append(text, pos, open - pos);
        // For "a${x}b", open is 1 and close is 4, so the name is the single character at 3. An
        // unknown name is replaced by nothing. Inserted values are not scanned again, so a value
        // that refers to itself cannot loop.
        if (const std::string* v = table.lookup(text.substr(open + 2, close - open - 2))) out += *v;
        pos = close + 1;
    }
    // Copies the tail, including a "${" that has no closing brace, unchanged.
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace prj
