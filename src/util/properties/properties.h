// String table with the properties text format: comments, the separators " \t\f:=", backslash
// and \u escapes, line continuations; escaped and XML writers, a URL query loader, a chain of
// default tables and "${name}" reference expansion.
#pragma once

#include <iosfwd>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "util/properties/lazy_sorted_table.h"

namespace prj {

struct StringKeyLess {
    bool operator()(const std::string& a, const std::string& b) const { return a < b; }
};

class Properties {
public:
    using Table = LazySortedTable<std::string, std::string, StringKeyLess>;
    using const_iterator = Table::const_iterator;

    // Lookups that miss this table fall through to defaults (not owned; may be null).
    explicit Properties(const Properties* defaults = nullptr) : m_Defaults(defaults) {}

    void put(const std::string& key, const std::string& value) { m_Table.insert({key, value}); }
    void put(const std::pair<std::string, std::string>& entry) { m_Table.insert(entry); }

    // Null when neither this table nor any default table holds key.
    const std::string* lookup(const std::string& key) const;
    std::string get(const std::string& key, const std::string& def) const;
    // Throws std::out_of_range("Properties::at()") when absent.
    const std::string& at(const std::string& key) const;

    const_iterator find(const std::string& key) const { return m_Table.find(key); }
    const_iterator lower_bound(const std::string& key) const { return m_Table.lower_bound(key); }
    const_iterator begin() const { return m_Table.begin(); }
    const_iterator end() const { return m_Table.end(); }

    // Keys of the default chain (deepest first), then this table's own.
    std::vector<std::string> keys() const;

    // Replaces the own entries with those read from the text form. With expand, "${name}" in
    // keys and values is replaced by the value of name among the entries loaded before it.
    void load(std::istream& in, bool expand = false);
    // Replaces the own entries with the pairs of a URL query string (key=value&...).
    void load_query(const std::string& query);

    // Escaped text form: comment lines, the date line, then key=value lines in key order.
    void store(std::ostream& out, const std::string& comments, const std::string& date) const;
    void store(std::ostream& out, const std::string& comments) const;
    // XML form; keys, values and comments are escaped for XML.
    void store_xml(std::ostream& out, const std::string& comments) const;
    // key=value lines in key order, unescaped.
    void list(std::ostream& out = std::cerr) const;

private:
    Table m_Table;
    const Properties* m_Defaults = nullptr;
};

// Each "${name}" replaced by the looked-up value of name (nothing when absent); a "${" without
// a closing brace and the rest after it are copied. Values are not rescanned.
std::string expand_references(const std::string& text, const Properties& table);

}  // namespace prj
