// Read-mostly properties table over one copy of the loaded text: keys and values are views into
// it, with escapes decoded in place. One entry per line, "=" the only separator, no trimming and
// no continuation lines; for a key on several lines the first wins. Views stay valid until the
// next load, so the type is not copyable.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <iostream>
#include <string>

#include "util/properties/lazy_sorted_table.h"
#include "util/substring/substring_ref.h"

namespace prj {

struct SubstringKeyLess {
    bool operator()(const substring_ref& a, const substring_ref& b) const { return a < b; }
};

class SubstringProperties {
public:
    using Table = LazySortedTable<substring_ref, substring_ref, SubstringKeyLess>;
    using const_iterator = Table::const_iterator;

    SubstringProperties() = default;
    SubstringProperties(const SubstringProperties&) = delete;
    SubstringProperties& operator=(const SubstringProperties&) = delete;

    void load(std::istream& in);
    void load(const char* data, std::size_t length);

    // The value of key, or null.
    const substring_ref* find(substring_ref key) const;
    const_iterator begin() const { return m_Table.begin(); }
    const_iterator end() const { return m_Table.end(); }
    const_iterator lower_bound(substring_ref key) const { return m_Table.lower_bound(key); }

    void list(std::ostream& out = std::cerr) const;
    void store(std::ostream& out, const std::string& comments, const std::string& date) const;
    void store(std::ostream& out, const std::string& comments) const;

private:
    void parse();

    std::string m_Text;
    Table m_Table;
};

}  // namespace prj
