#include <fstream>
#include <stdexcept>

#include "sample_data/sample_set.h"

namespace sampledata {

void SampleWriter::Write(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = m_Folder / relative;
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

}  // namespace sampledata
