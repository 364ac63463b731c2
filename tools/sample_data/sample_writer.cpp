/*
 * Stores generated bytes under the writer's folder, creating missing directories and throwing on
 * failure; the vector and sector-padded forms pass through the string Write, which alone updates
 * the totals.
 */
#include <fstream>
#include <stdexcept>

#include "sample_data/sample_set.h"

namespace sampledata {

void SampleWriter::Write(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = m_Folder / relative;
    // Keyed on the normalised path, so "a/../b.bin" and "b.bin" clash; checking before the open
    // keeps the first copy intact.
    if (!m_Written.insert(path.lexically_normal().string()).second) throw std::runtime_error(path.string() + " written twice");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
    m_Bytes += bytes.size();
    ++m_Files;
}

void SampleWriter::Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    Write(relative, std::string(bytes.begin(), bytes.end()));
}

void SampleWriter::WriteWholeSectors(const std::string& relative, std::string bytes, char fill) {
    constexpr size_t kSectorBytes = 2048;
    // Rounds up to whole sectors: 2049 bytes become 4096, while 2048 or none stay unchanged.
    bytes.resize((bytes.size() + kSectorBytes - 1) / kSectorBytes * kSectorBytes, fill);
    Write(relative, bytes);
}

void WriteFileIfAbsent(const std::filesystem::path& path, const std::string& text) {
    if (std::filesystem::exists(path)) return;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path RootFolder(const std::filesystem::path& programFolder) {
    std::filesystem::path program = std::filesystem::absolute(programFolder).lexically_normal();
    // A trailing slash leaves an empty file name: "/a/b/" must become "/a/b" first, or the parent
    // below would be "/a/b" instead of "/a".
    if (!program.has_filename()) program = program.parent_path();
    return program.parent_path();
}

}  // namespace sampledata
