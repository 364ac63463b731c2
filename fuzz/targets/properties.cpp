// Properties text: the string table's reader (with and without "${name}" expansion), every key
// looked up in every way and the table stored and read back, which must store the same text again;
// then the substring table's reader over the same text, every key found again.
//
// Input: one byte (bit 0: expand references), then the text.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "util/properties/properties.h"
#include "util/properties/substring_properties.h"

namespace fuzz_properties {

std::vector<uint8_t> Bytes(uint8_t flags, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.begin(), flags);
    return bytes;
}

std::vector<FuzzSeed> Seeds() {
    return {
        {"plain.properties",
         Bytes(0, "# comment\n! also\nkey = value\nspaced\\ key:v\\tx\\n\nempty\ncont = first \\\n    second\n"
                  "uni=\\u0041\\u00e9\\uD800x\\u12\nk\\=x=y:z\r\nlast\\")},
        {"expand.properties", Bytes(1, "base=/root\npath=${base}/bin\n${base}.key=${path}${none}\nopen=${x\n")},
        {"stored.properties", Bytes(0, "#c\n#d\n\\ \\ lead=\\ \\ two spaces  inside\nk\\=\\:\\#\\!\\t=v\\u0001\\\\\n")},
    };
}

std::string Stored(const prj::Properties& table) {
    std::ostringstream out;
    table.store(out, "fuzz", "2024-01-02T03:04:05+00:00");
    return out.str();
}

void RunProperties(const std::string& text, bool expand) {
    prj::Properties defaults;
    defaults.put("base", "from-defaults");
    prj::Properties table(&defaults);
    std::istringstream in(text);
    table.load(in, expand);
    for (const std::string& key : table.keys()) {
        const std::string* value = table.lookup(key);
        if (value == nullptr || table.at(key) != *value || table.get(key, "?") != *value) abort();
        if (table.find(key) != table.end() && table.lower_bound(key) != table.find(key)) abort();
    }
    std::ostringstream xml;
    table.store_xml(xml, "fuzz");

    // Stored text reads back to a table that stores the same text.
    const std::string stored = Stored(table);
    prj::Properties reread;
    std::istringstream back(stored);
    reread.load(back);
    if (Stored(reread) != stored) abort();
}

void RunSubstringProperties(const std::string& text) {
    prj::SubstringProperties table;
    table.load(text.data(), text.size());
    for (const auto& [key, value] : table) {
        const prj::substring_ref* found = table.find(key);
        if (found == nullptr) abort();
        volatile size_t sizes = found->size() + value.size();
        (void)sizes;
    }
    std::ostringstream out;
    table.store(out, "fuzz", "2024-01-02T03:04:05+00:00");
}

void Run(const uint8_t* data, size_t size) {
    static const bool quiet = (FuzzQuietEngineOutput(), true);
    (void)quiet;
    if (size == 0) return;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    RunProperties(text, (data[0] & 1) != 0);
    RunSubstringProperties(text);
}

}  // namespace fuzz_properties

VO_FUZZ_TARGET(properties)
