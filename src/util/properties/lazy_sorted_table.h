// Key/value pairs kept sorted by key, sorted lazily: inserts queue up and the first read access
// after them sorts once. Reads therefore mutate the container (the storage is mutable), so one
// table must not be read from two threads at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace prj {

template <typename Key, typename Mapped, typename Less>
class LazySortedTable {
public:
    using value_type = std::pair<Key, Mapped>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    // A later insert of a key replaces the earlier entry at the next normalisation.
    void insert(value_type entry) { m_Pending.push_back(std::move(entry)); }
    // Appended entries keep their order behind the pending ones: the first of a key wins.
    void append_unsorted(value_type entry) {
        m_Entries.push_back(std::move(entry));
        ++m_Appended;
    }

    bool is_normalised() const { return m_Appended == 0 && m_Pending.empty(); }
    Less key_comp() const { return Less(); }

    void normalise() const {
        if (is_normalised()) return;
        std::vector<value_type> merged;
        merged.reserve(m_Pending.size() + m_Entries.size());
        merged.insert(merged.end(), std::make_move_iterator(m_Pending.rbegin()),
                      std::make_move_iterator(m_Pending.rend()));
        merged.insert(merged.end(), std::make_move_iterator(m_Entries.begin()),
                      std::make_move_iterator(m_Entries.end()));
        const Less less;
        std::stable_sort(merged.begin(), merged.end(),
                         [&](const value_type& a, const value_type& b) { return less(a.first, b.first); });
        auto last = std::unique(
            merged.begin(), merged.end(),
            [&](const value_type& kept, const value_type& next) { return !less(kept.first, next.first); });
        merged.erase(last, merged.end());
        m_Entries = std::move(merged);
        m_Pending.clear();
        m_Appended = 0;
    }

    const_iterator lower_bound(const Key& key) const {
        normalise();
        const Less less;
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [&](const value_type& e, const Key& k) { return less(e.first, k); });
    }
    const_iterator find(const Key& key) const {
        const auto it = lower_bound(key);
        if (it != m_Entries.end() && !Less()(key, it->first)) return it;
        return m_Entries.end();
    }
    const_iterator begin() const {
        normalise();
        return m_Entries.begin();
    }
    const_iterator end() const {
        normalise();
        return m_Entries.end();
    }

    void clear() {
        m_Entries.clear();
        m_Pending.clear();
        m_Appended = 0;
    }

private:
    mutable std::vector<value_type> m_Entries;
    mutable int32_t m_Appended = 0;
    mutable std::vector<value_type> m_Pending;
};

}  // namespace prj
