/*
 * Reads the shipped manifest file whole and hands its bytes to the parser, reporting trouble as
 * test failures on the way.
 */
#include "support/script/shipped_constants.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/data_fs_dir.h"

namespace testsupport {

ScriptConstantManifest ShippedScriptConstantManifest() {
    const std::string path = std::string(VO_DATA_FS_DIR) + "/" + kScriptConstantManifestFile;
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    ScriptConstantManifest manifest;
    std::string error;
    // EXPECT does not stop the function, so an unopened file still gets here, as empty text, and
    // the manifest is returned either way.
    EXPECT_TRUE(ParseScriptConstantManifest(text.data(), text.size(), &manifest, &error)) << path << ": " << error;
    return manifest;
}

}  // namespace testsupport
