// What libavformat and libavcodec alone make of the sample set's movies and ADX streams, set
// against what this system's readers make of them.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The movie file is probed (no format named), its streams decoded to the end; the picture count,
// size, rate and audio layout must be those the movie decoder reports.
testing::AssertionResult MovieReadsAsLibavformatReadsIt(const std::string& path);
// The stream is probed as a file of its own would be; its layout and every decoded sample must be
// those of the kit's ADX reader.
testing::AssertionResult AdxReadsAsLibavformatReadsIt(const std::string& name, const std::string& bytes);
