/*
 * Serialises a collision description into one byte string, and switches the working directory for
 * a scope. BuildColFile appends header, groups and triangles in file order; its damage options
 * change written values or cut the end. CurrentDirScope goes back to the saved folder when
 * destroyed.
 */
#include "datakit/col_writer.h"

#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace testsupport {

namespace {

void Put(std::string* out, const void* data, size_t size) { out->append(static_cast<const char*>(data), size); }

void PutInt32(std::string* out, int32_t value) { Put(out, &value, sizeof(value)); }

}  // namespace

std::string BuildColFile(const ColFileDesc& layout) {
    std::string out;
    out += layout.wrongMagic ? "COL1" : "COL0";
    Put(&out, layout.wrongVersion ? "002" : "001", 4);
    // Tool bytes of the header: a recognisable pattern that the loader must not interpret.
    for (int i = 0; i < 36; ++i) out.push_back(static_cast<char>(0xA0 + i));
    PutInt32(&out, layout.claimedGroupCount.value_or(static_cast<int32_t>(layout.groups.size())));
    for (const ColGroupDesc& group : layout.groups) {
        PutInt32(&out, 0x7E7E7E7E);
        Put(&out, &group.attribute, sizeof(group.attribute));
        out.append(24, '\x5A');
        // A claimed count replaces only this number; the real triangles still follow, 52 bytes
        // apiece.
        PutInt32(&out, group.claimedCount.value_or(static_cast<int32_t>(group.triangles.size())));
        for (const ColTri& tri : group.triangles) {
            out.append(16, '\x33');
            Put(&out, tri.data(), sizeof(float) * tri.size());
        }
    }
    // Truncation only shortens: a limit at or above the full size changes nothing.
    if (layout.truncateTo && *layout.truncateTo < out.size()) out.resize(*layout.truncateTo);
    return out;
}

CurrentDirScope::CurrentDirScope(const std::string& path) {
    char buffer[4096];
    if (!getcwd(buffer, sizeof(buffer))) throw std::runtime_error("getcwd failed");
    m_Saved = buffer;
    // If this throws, the destructor does not run, and the directory is still the old one.
    if (chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed: " + path);
}

CurrentDirScope::~CurrentDirScope() { (void)!chdir(m_Saved.c_str()); }

}  // namespace testsupport
