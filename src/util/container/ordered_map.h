// A tree map whose entries also sit in a doubly linked list that gives the iteration order:
// insertion order, or with access order least recently written or read first.
#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <map>
#include <stdexcept>
#include <utility>

namespace prj {

template <class Key, class Value>
class ordered_map {
    struct Link {
        const Key* key;  // points into the tree node, which never moves
        Value* value;
    };
    using OrderList = std::list<Link>;
    struct Entry {
        Value value;
        typename OrderList::iterator position;
    };

public:
    // Iterates the order list front to back; dereferences to (key, value) references.
    class iterator {
    public:
        using value_type = std::pair<const Key&, Value&>;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::bidirectional_iterator_tag;

        value_type operator*() const { return {*it_->key, *it_->value}; }
        iterator& operator++() {
            ++it_;
            return *this;
        }
        iterator& operator--() {
            --it_;
            return *this;
        }
        bool operator==(const iterator& other) const { return it_ == other.it_; }
        bool operator!=(const iterator& other) const { return it_ != other.it_; }

    private:
        friend class ordered_map;
        explicit iterator(typename OrderList::iterator it) : it_(it) {}
        typename OrderList::iterator it_;
    };

    explicit ordered_map(bool access_order = false) : access_order_(access_order) {}
    ordered_map(const ordered_map&) = delete;
    ordered_map& operator=(const ordered_map&) = delete;
    ~ordered_map() {
        index_.clear();
        order_.clear();
    }

    void insert_or_assign(const Key& key, const Value& value) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            insert_new(key, value);
            return;
        }
        it->second.value = value;
        touch(it->second);
    }

    Value& operator[](const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return insert_new(key, Value());
        touch(it->second);
        return it->second.value;
    }

    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }
    iterator begin() { return iterator(order_.begin()); }
    iterator end() { return iterator(order_.end()); }

private:
    Value& insert_new(const Key& key, const Value& value) {
        if (order_.size() >= order_.max_size()) throw std::length_error("list<T> too long");
        order_.push_back(Link{nullptr, nullptr});
        auto position = std::prev(order_.end());
        typename std::map<Key, Entry>::iterator it;
        try {
            it = index_.emplace(key, Entry{value, position}).first;
        } catch (...) {
            order_.pop_back();
            throw;
        }
        position->key = &it->first;
        position->value = &it->second.value;
        return it->second.value;
    }

    // With access order, a written or read entry moves to the back of the iteration.
    void touch(Entry& entry) {
        if (!access_order_ || std::next(entry.position) == order_.end()) return;
        order_.splice(order_.end(), order_, entry.position);
    }

    OrderList order_;
    std::map<Key, Entry> index_;
    bool access_order_;
};

}  // namespace prj
