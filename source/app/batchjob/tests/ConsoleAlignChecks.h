// What a console alignment of the unaligned rowA project must give, whichever way it ran.
#pragma once

#include "FileTestSupport.h"
#include "RowABracketsSupport.h"
#include "TbqTextEncoding.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"

#include <gtest/gtest.h>

#include <string>

namespace consolealign
{
inline TorxProject& ReadProject(const std::string& path, TorxProject& project)
{
    const wxString name = wxString::FromUTF8(path);
    ReadProjectFile(ReadTextFileLines(name), kProjectFile, project, true, false, name);
    return project;
}

// The aligned project file: the shots 20 degrees apart, centred on yaw 0, level, with the
// field of view, the yaw steps and the level (pitch, roll and centring) within their
// tolerances (degrees) of the truth's. The bounds hold on every one of 16 random starts of
// the control-point generation with room to spare (the largest errors: field of view 0.041
// degree, yaw step 0.022, pitch and roll 0.008). With a set size above 1 every shot stands
// for a linked set of that many, whose members all have the orientation of its first.
inline void ExpectAligned(const std::string& path, double fovTolerance = 0.1, double stepTolerance = 0.05,
                          double levelTolerance = 0.05, size_t setSize = 1)
{
    const std::string text = ReadBytes(path);
    EXPECT_NE(text.find("\n#-autocpdone"), std::string::npos);
    EXPECT_NE(text.find("#-batchsettings_align 0"), std::string::npos);
    TorxProject project(false);
    ReadProject(path, project);
    EXPECT_FALSE(project.controlPoints.empty());
    ASSERT_EQ(project.images.size(), 4 * setSize);
    rowa::ExpectSetsShareOrientation(project, setSize);
    const auto yaw = [&](size_t i) { return project.images[i * setSize]->yaw; };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const TorxImage& image = *project.images[i * setSize];
        if (i > 0)
        {
            EXPECT_NEAR(yaw(i) - yaw(i - 1), 20, stepTolerance);
        }
        EXPECT_NEAR(yaw(i) + yaw(3 - i), 0, levelTolerance);
        EXPECT_NEAR(image.pitch, 0, levelTolerance);
        EXPECT_NEAR(image.roll, 0, levelTolerance);
        EXPECT_NEAR(image.lens.hfov, 40, fovTolerance);
    }
}
}
