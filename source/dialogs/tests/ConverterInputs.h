// The converter's and the PhiloSphere's test inputs: copies of the rowA reference panorama
// made by ImageMagick in the formats and sizes the tests need.
#pragma once

#include "FileTestSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Writes reference.jpg resized to size ("1200x600!") with the extra ImageMagick options into
// folder/name; a test failure when convert fails.
inline std::string MakeReferenceCopy(const TemporaryFolder& folder, const std::string& name, const std::string& size,
                                     const std::vector<std::string>& options = {})
{
    std::vector<std::string> words{oracle::FindOnPath("convert"), std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/reference.jpg",
                                   "-resize", size};
    words.insert(words.end(), options.begin(), options.end());
    const std::string path = folder.Native(name);
    words.push_back(path);
    std::string output;
    EXPECT_EQ(RunTool(words, &output), 0) << name;
    return path;
}

// What the tool printed on standard output; a test failure when it fails.
inline std::string ToolOutput(const std::vector<std::string>& words)
{
    std::vector<std::string> resolved = words;
    resolved.front() = oracle::FindOnPath(words.front());
    const oracle::Outcome outcome = oracle::Execute(resolved);
    EXPECT_EQ(outcome.exitCode, 0) << words.front() << ": " << outcome.errorOutput;
    return outcome.output;
}
