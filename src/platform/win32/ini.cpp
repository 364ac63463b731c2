#include "platform/win32/ini.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/host_path.h"

namespace {

struct IniEntry {
    std::string key;
    std::string value;
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string Unquote(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<std::vector<IniSection>> ReadIniFile(LPCSTR fileName) {
    if (fileName == nullptr) return std::nullopt;
    std::string path = win32::ResolveHostPath(fileName);
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string content;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) content.append(chunk, got);
    fclose(file);

    std::vector<IniSection> sections;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = Trim(std::string_view(content).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            sections.push_back({Trim(std::string_view(line).substr(1, close == std::string::npos ? std::string::npos
                                                                                              : close - 1)),
                                {}});
            continue;
        }
        if (sections.empty()) continue;  // keys before the first section belong to none
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            sections.back().entries.push_back({line, ""});
        } else {
            sections.back().entries.push_back({Trim(std::string_view(line).substr(0, equals)),
                                               Unquote(Trim(std::string_view(line).substr(equals + 1)))});
        }
    }
    return sections;
}

const IniSection* FindSection(const std::vector<IniSection>& sections, const std::string& name) {
    for (const IniSection& section : sections) {
        if (strcasecmp(section.name.c_str(), name.c_str()) == 0) return &section;
    }
    return nullptr;
}

const IniEntry* FindEntry(const IniSection& section, const std::string& key) {
    for (const IniEntry& entry : section.entries) {
        if (strcasecmp(entry.key.c_str(), key.c_str()) == 0) return &entry;
    }
    return nullptr;
}

DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return 0;
    size_t count = value.size() < size - 1 ? value.size() : size - 1;
    memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<DWORD>(count);
}

// Names each followed by a terminator, then one more terminator.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    DWORD used = 0;
    for (const std::string& name : names) {
        if (used + name.size() + 1 > size - 1) {
            // Truncated: copy what fits of this name, then end the list.
            DWORD room = used < size - 2 ? size - 2 - used : 0;
            memcpy(buffer + used, name.data(), room);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        memcpy(buffer + used, name.c_str(), name.size() + 1);
        used += static_cast<DWORD>(name.size() + 1);
    }
    buffer[used] = '\0';
    return used;
}

std::string TrimmedDefault(LPCSTR defaultValue) {
    std::string value = defaultValue != nullptr ? defaultValue : "";
    while (!value.empty() && IsBlank(value.back())) value.pop_back();
    return value;
}

UINT ParseProfileInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    UINT base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        char p = text[i + 1];
        if (p == 'x' || p == 'X') base = 16;
        if (p == 'o' || p == 'O') base = 8;
        if (p == 'b' || p == 'B') base = 2;
        if (base != 10) i += 2;
    }
    UINT value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        UINT digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<UINT>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<UINT>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<UINT>(c - 'A' + 10);
        } else {
            break;
        }
        if (digit >= base) break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    std::optional<std::vector<IniSection>> sections = ReadIniFile(fileName);
    if (sections && section == nullptr) {
        std::vector<std::string> names;
        for (const IniSection& s : *sections) names.push_back(s.name);
        return CopyList(names, buffer, size);
    }
    if (sections) {
        if (const IniSection* found = FindSection(*sections, Trim(section))) {
            if (key == nullptr) {
                std::vector<std::string> names;
                for (const IniEntry& e : found->entries) names.push_back(e.key);
                return CopyList(names, buffer, size);
            }
            if (const IniEntry* entry = FindEntry(*found, Trim(key))) return CopyValue(entry->value, buffer, size);
        }
    }
    if (section == nullptr || key == nullptr) return CopyList({}, buffer, size);
    return CopyValue(TrimmedDefault(defaultValue), buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
    char value[256];
    DWORD length = GetPrivateProfileStringA(section, key, "", value, sizeof(value), fileName);
    if (length == 0) return static_cast<UINT>(defaultValue);
    return ParseProfileInt(value);
}
