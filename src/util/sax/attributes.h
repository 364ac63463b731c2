// The attribute list of one element. String results point into the list and are null when there
// is no such attribute. Only qualified names are looked up: the namespace forms answer -1 or null.
#pragma once

#include <string>
#include <vector>

namespace prj::xml::sax {

class Attributes {
public:
    virtual ~Attributes() = default;
    virtual int getLength() const = 0;
    virtual int getIndex(const std::string& uri, const std::string& localName) const = 0;
    virtual int getIndex(const std::string& qName) const = 0;
    virtual const std::string* getURI(int index) const = 0;
    virtual const std::string* getLocalName(int index) const = 0;
    virtual const std::string* getQName(int index) const = 0;
    virtual const std::string* getType(const std::string& uri, const std::string& localName) const = 0;
    virtual const std::string* getType(const std::string& qName) const = 0;
    virtual const std::string* getType(int index) const = 0;
    virtual const std::string* getValue(const std::string& uri, const std::string& localName) const = 0;
    virtual const std::string* getValue(const std::string& qName) const = 0;
    virtual const std::string* getValue(int index) const = 0;
};

class AttributesImpl : public Attributes {
public:
    int getLength() const override;
    int getIndex(const std::string& uri, const std::string& localName) const override;
    // The first record with this qName, or -1.
    int getIndex(const std::string& qName) const override;
    const std::string* getURI(int index) const override;
    const std::string* getLocalName(int index) const override;
    const std::string* getQName(int index) const override;
    const std::string* getType(const std::string& uri, const std::string& localName) const override;
    const std::string* getType(const std::string& qName) const override;
    const std::string* getType(int index) const override;
    const std::string* getValue(const std::string& uri, const std::string& localName) const override;
    const std::string* getValue(const std::string& qName) const override;
    const std::string* getValue(int index) const override;

    virtual void clear();
    // Does nothing for an index outside the list.
    virtual void removeAttribute(int index);
    // Appends a record; repeated names are kept.
    virtual void addAttribute(const std::string& uri, const std::string& localName, const std::string& qName,
                              const std::string& type, const std::string& value);

private:
    struct Record {
        std::string uri;
        std::string localName;
        std::string qName;
        std::string type;
        std::string value;
    };
    const Record* at(int index) const;

    std::vector<Record> records_;
};

}  // namespace prj::xml::sax
