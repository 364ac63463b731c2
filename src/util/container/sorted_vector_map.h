// A map held in one sorted array of key-value pairs, maintained lazily: inserts and assignments are
// appended to staging areas in constant time, and the next read re-sorts the array and drops
// duplicate keys. Reads therefore modify the map; even readers must not overlap.
//
// Clean-up order decides which of several pairs of one key survives: the assigned pairs come first
// (in the order they were made), then the stored pairs, then the inserted ones, and of equal keys
// the first is kept. So an assignment overrides the stored value, an insert never does, and of
// several assignments to one key between two clean-ups the first one wins.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace prj {

template <class Key, class Value, class Compare = std::less<Key>>
class sorted_vector_map {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;

    // What operator[] answers: assigning stages a write, reading cleans up and looks the key up.
    class reference {
    public:
        reference& operator=(const Value& value) {
            map_.assigned_.emplace_back(key_, value);
            return *this;
        }
        operator Value() const { return map_.read(key_); }  // NOLINT: reads like the value

    private:
        friend class sorted_vector_map;
        reference(sorted_vector_map& map, const Key& key) : map_(map), key_(key) {}
        sorted_vector_map& map_;
        Key key_;
    };

    explicit sorted_vector_map(const Compare& ordering = Compare()) : ordering_(ordering) {}

    // An existing key keeps its value.
    void insert(const value_type& pair) {
        main_.push_back(pair);
        ++unsorted_;
    }

    reference operator[](const Key& key) { return reference(*this, key); }

    iterator find(const Key& key) {
        iterator it = lower_bound(key);
        return (it != main_.end() && !ordering_(key, it->first)) ? it : main_.end();
    }
    iterator lower_bound(const Key& key) {
        clean();
        return std::lower_bound(
            main_.begin(), main_.end(), key,
            [this](const value_type& pair, const Key& k) { return ordering_(pair.first, k); });
    }
    std::size_t size() {
        clean();
        return main_.size();
    }
    iterator begin() {
        clean();
        return main_.begin();
    }
    iterator end() {
        clean();
        return main_.end();
    }

    bool is_clean() const { return unsorted_ == 0 && assigned_.empty(); }

private:
    // The stored value, or a new pair with the default value when the key is absent.
    Value read(const Key& key) {
        iterator it = find(key);
        if (it != main_.end()) return it->second;
        main_.emplace_back(key, Value());
        ++unsorted_;
        return Value();
    }

    void clean() {
        if (is_clean()) return;
        std::vector<value_type> merged;
        merged.reserve(assigned_.size() + main_.size());
        merged.insert(merged.end(), assigned_.begin(), assigned_.end());
        merged.insert(merged.end(), main_.begin(), main_.end());
        std::stable_sort(merged.begin(), merged.end(), [this](const value_type& a, const value_type& b) {
            return ordering_(a.first, b.first);
        });
        auto last =
            std::unique(merged.begin(), merged.end(), [this](const value_type& a, const value_type& b) {
                return !ordering_(a.first, b.first) && !ordering_(b.first, a.first);
            });
        merged.erase(last, merged.end());
        main_.swap(merged);
        assigned_.clear();
        unsorted_ = 0;
    }

    std::vector<value_type> main_;
    uint32_t unsorted_ = 0;
    std::vector<value_type> assigned_;
    Compare ordering_;
};

}  // namespace prj
