/*
 * Keeps attributes in the order they were added and answers queries by position or qualified name.
 * Index access to names and values goes through the range check in at; a lookup by name first
 * becomes an index, with -1 for a miss. URI, local name and type are stored, yet their getters
 * answer null. Returned pointers lead into the vector, so adding, removing or clearing can
 * invalidate them.
 */
#include "util/sax/attributes.h"

namespace prj::xml::sax {

const AttributesImpl::Record* AttributesImpl::at(int index) const {
    return (index >= 0 && static_cast<std::size_t>(index) < records_.size())
               ? &records_[static_cast<std::size_t>(index)]
               : nullptr;
}

int AttributesImpl::getLength() const {
    return static_cast<int>(records_.size());
}

int AttributesImpl::getIndex(const std::string&, const std::string&) const {
    return -1;
}

int AttributesImpl::getIndex(const std::string& qName) const {
    // A linear scan, so the earliest of several equal names wins; once it is removed, the next one
    // is found.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].qName == qName) return static_cast<int>(i);
    }
    return -1;
}

const std::string* AttributesImpl::getURI(int) const {
    return nullptr;
}
const std::string* AttributesImpl::getLocalName(int) const {
    return nullptr;
}

const std::string* AttributesImpl::getQName(int index) const {
    const Record* record = at(index);
    return record != nullptr ? &record->qName : nullptr;
}

const std::string* AttributesImpl::getType(const std::string&, const std::string&) const {
    return nullptr;
}
const std::string* AttributesImpl::getType(const std::string&) const {
    return nullptr;
}
const std::string* AttributesImpl::getType(int) const {
    return nullptr;
}
const std::string* AttributesImpl::getValue(const std::string&, const std::string&) const {
    return nullptr;
}

const std::string* AttributesImpl::getValue(const std::string& qName) const {
    // A miss needs no test here: -1 fails the range check and comes back as null.
    return getValue(getIndex(qName));
}

const std::string* AttributesImpl::getValue(int index) const {
    const Record* record = at(index);
    return record != nullptr ? &record->value : nullptr;
}

void AttributesImpl::clear() {
    records_.clear();
}

void AttributesImpl::removeAttribute(int index) {
    // Later records move down by one, so a loop that removes while counting up must stay at the
    // same index after a removal.
    if (at(index) != nullptr) records_.erase(records_.begin() + index);
}

void AttributesImpl::addAttribute(const std::string& uri, const std::string& localName,
                                  const std::string& qName, const std::string& type,
                                  const std::string& value) {
    records_.push_back(Record{uri, localName, qName, type, value});
}

}  // namespace prj::xml::sax
