// The bracketed rowA example written into a temporary folder once per test program and shot
// width, and its shots as a project whose images carry the camera data of their files.
#pragma once

#include "../../examples/RowABrackets.h"
#include "RowATestSupport.h"
#include "TorxImageFileProbe.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rowa
{
struct BracketedRowA
{
    // With its trailing slash.
    std::string folder;
    std::vector<Shot> shots;
    int width = 0;
    int height = 0;
};

// The example's shots width pixels wide, written into folder (with its trailing slash).
inline BracketedRowA WriteBracketedRowA(const std::string& folder, int width)
{
    return {folder, WriteBracketedShots(wxString::FromUTF8(kRowA), wxString::FromUTF8(folder), width), width,
            width * 3 / 4};
}

// The example's shots width pixels wide in a folder of their own, made on first use.
inline const BracketedRowA& BracketedShots(int width)
{
    static std::map<int, std::pair<std::unique_ptr<TemporaryFolder>, BracketedRowA>> made;
    auto& [folder, example] = made[width];
    if (!folder)
    {
        folder = std::make_unique<TemporaryFolder>();
        example = WriteBracketedRowA(folder->Native() + "/", width);
    }
    return example;
}

// The shots of the example as the project's images, each with the camera data its file holds
// (the exposure times that make the bracketed sets), at no orientation of its own.
inline void AddBracketedShots(TorxProject& project, const BracketedRowA& example,
                              const std::vector<Shot>& shots)
{
    const int first = project.GetImageCount();
    AddShots(project, shots, example.folder, example.width, example.height);
    for (int i = first; i < project.GetImageCount(); ++i)
    {
        TorxImage& image = *project.images[i];
        int width = 0, height = 0, rotation = 0;
        ProbeImageFile(image.fileName.Get(), &width, &height, &rotation, true, &image.metadata);
    }
}

inline void AddBracketedShots(TorxProject& project, const BracketedRowA& example)
{
    AddBracketedShots(project, example, example.shots);
}

// The shots of the middle exposure: the unbracketed row.
inline std::vector<Shot> MiddleExposureShots(const BracketedRowA& example)
{
    std::vector<Shot> middle;
    const size_t setSize = Brackets().size();
    for (size_t i = setSize / 2; i < example.shots.size(); i += setSize)
        middle.push_back(example.shots[i]);
    return middle;
}

// Every shot linked to the one before it within its set of setSize, never across sets, and at
// the orientation of its set's first shot.
inline void ExpectSetsShareOrientation(const TorxProject& project, size_t setSize)
{
    for (size_t i = 0; i < project.images.size(); ++i)
    {
        SCOPED_TRACE(i);
        const TorxImage& image = *project.images[i];
        const TorxImage& first = *project.images[i - i % setSize];
        EXPECT_EQ(image.linkToPrevious, i % setSize != 0);
        EXPECT_EQ(image.yaw, first.yaw);
        EXPECT_EQ(image.pitch, first.pitch);
        EXPECT_EQ(image.roll, first.roll);
    }
}
}
