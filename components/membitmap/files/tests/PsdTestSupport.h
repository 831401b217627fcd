// Helpers of the Photoshop writer tests: layer bitmaps of known pixels, our structural walker and the files' folder.
#pragma once

#include "BitmapTestSupport.h"
#include "FileTestSupport.h"
#include "TvkPSDWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace psdtest
{
using bitmaptest::TestMemory;

inline std::string WalkerScript()
{
    return oracle::SourcePath("components/membitmap/files/tests/oracles/psd_structure.py");
}

// What the walker prints for the expression over the file (its whole result for an empty
// one); a test failure, with the walker's complaint, when the file does not walk.
inline std::string Walk(const std::string& path, const std::string& expression = "")
{
    std::vector<std::string> words{oracle::PythonPath(), WalkerScript(), path};
    if (!expression.empty())
        words.push_back(expression);
    oracle::Outcome outcome = oracle::Execute(words);
    EXPECT_EQ(outcome.exitCode, 0) << path << ": " << outcome.output;
    while (!outcome.output.empty() && outcome.output.back() == '\n')
        outcome.output.pop_back();
    return outcome.output;
}

// Checks several expressions with one walk: each pair is an expression and the JSON it must give.
inline void ExpectWalk(const std::string& path, const std::vector<std::pair<std::string, std::string>>& checks)
{
    std::string expressions = "[";
    std::string expected = "[";
    for (const auto& [expression, value] : checks)
    {
        expressions += (expressions.size() > 1 ? "," : "") + expression;
        expected += (expected.size() > 1 ? "," : "") + value;
    }
    EXPECT_EQ(Walk(path, expressions + "]"), expected + "]");
}

// One layer of the tests: a bitmap of random pixels, its mask mode, name and place.
struct LayerSetup
{
    TvkPixelFormat format;
    int width;
    int height;
    std::uint32_t maskMode;
    const char* name; // UTF-8
    int left;
    int top;
};

// The layers of a test file with the pixels they held before the writer emptied them.
struct Layers
{
    std::vector<std::unique_ptr<TvkMemBitmap>> bitmaps;
    std::vector<std::vector<std::uint8_t>> pixels;

    void Add(TvkPSDWriter& writer, const LayerSetup& setup, unsigned start)
    {
        bitmaps.push_back(std::make_unique<TvkMemBitmap>());
        pixels.push_back(bitmaptest::FillRandomly(*bitmaps.back(), setup.width, setup.height, setup.format, start));
        writer.AddLayer(bitmaps.back().get(), setup.maskMode, wxString::FromUTF8(setup.name), setup.left, setup.top);
    }
};

// A folder for the files of one test; skips the test when Debian's Python is missing.
class PsdFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = oracle::PythonModulesMissingReason("json");
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }

    std::string Path(const std::string& name) const { return m_Folder.Native(name); }
    wxString WxPath(const std::string& name) const { return m_Folder.Path(name); }

    TestMemory m_Memory;
    TemporaryFolder m_Folder;
};
}
