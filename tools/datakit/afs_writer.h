// Builds AFS archives in the layout the kit reads (see platform/cri/afs_format.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct AfsWriterOptions {
    bool nameTable = true;
    // The name-table words in the last 8 bytes before the first entry instead of after the table.
    bool nameWordsBeforeData = false;
    // Corruptions for the rejection cases.
    bool badMagic = false;
    int64_t countOverride = -1;        // written instead of the real count
    int64_t entryOffsetOverride = -1;  // written as entry 0's offset
};

struct AfsFile {
    std::string name;
    std::string data;
};

std::string BuildAfs(const std::vector<AfsFile>& files, const AfsWriterOptions& options = {});
// Deterministic bytes for entry contents.
std::string PatternBytes(size_t size, uint32_t seed);

}  // namespace testsupport
