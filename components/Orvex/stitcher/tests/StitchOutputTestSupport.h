// A stitch's last two stages run on hand-made planes and layers: a small equirectangular
// project writing into a private folder, with the outputs its settings ask for.
#pragma once

#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "ProjectTestSupport.h"
#include "TbqStitchOutputStages.h"
#include "TbqStitcherSettings.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stitchoutput
{
constexpr int kWidth = 60;
constexpr int kHeight = 30;

// A bitmap of one colour and alpha.
inline TvkMemBitmap Solid(int width, int height, int channels, TvkPixelDataType type, float grey, float alpha)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, channels, type, false);
    bitmap.FillRect(grey, grey, grey, alpha, 0, 0, width, height, true, true);
    return bitmap;
}

class OutputStages : public testing::Test
{
protected:
    OutputStages() : project(false)
    {
        SetEquirectangularOutput(project, 360, 180, kWidth, kHeight);
        project.outputSettings.outputFile = folder.Path("pano.jpg");
        settings.threadCount = 1;
    }

    // Images i = 0 .. count - 1 in group i % EVs, each layer an opaque 20 x 10 rectangle
    // at (10 i, 5) whose grey tells the image apart; planes and HDR data as the settings
    // will ask, every plane half grey.
    void Prepare(int images, const std::vector<double>& groupEvs)
    {
        AddImages(project, images);
        data = TbqStitchOutputData();
        data.project = &project;
        data.projectFile = folder.Path("p.orp");
        data.settings = &settings;
        data.flags = GetStitchOutputFlags(project);
        data.hdrEnabled = project.hdrSettings.enabled;
        data.blendingDone = project.hdrSettings.enabled || project.outputLayerMode != 1;
        data.ldrBitDepth = project.GetOutputBitDepth();
        data.hdrBitDepth = project.GetHdrOutputBitDepth();
        data.groupExposureValues = groupEvs;
        data.groups.resize(groupEvs.size());
        for (int i = 0; i < images; ++i)
        {
            data.stitchedImages.push_back(i);
            data.imageRects.push_back(TvkRect{10 * i, 5, 20, 10});
            data.groups[i % groupEvs.size()].push_back(i);
            const float grey = 0.2f + 0.1f * i;
            data.ldrLayers.push_back(Solid(20, 10, 4, static_cast<TvkPixelDataType>(data.ldrBitDepth), grey, 1));
            data.hdrLayers.push_back(Solid(20, 10, 4, vkpf32BitFloat, grey, 1));
        }
        for (double ev : groupEvs)
        {
            (void)ev;
            data.ldrPlanes.push_back(
                Solid(kWidth, kHeight, 4, static_cast<TvkPixelDataType>(data.ldrBitDepth), 0.5f, 1));
            data.hdrPlanes.push_back(Solid(kWidth, kHeight, 4, vkpf32BitFloat, 0.5f, 1));
        }
        data.mergeProgressEnd = 80;
        data.toneMapProgressEnd = 85;
        data.conversionProgressEnd = 90;
    }

    void RunStages()
    {
        MergeFuseAndToneMap(data);
        WriteOutputFiles(data);
    }

    std::set<std::string> Files() const { return folder.Names(); }
    std::string Native(const std::string& name) const { return folder.Native(name); }

    // What the program prints for the file (a "{}" argument stands for it); empty when it fails.
    std::string Tool(std::vector<std::string> arguments, const std::string& name) const
    {
        for (std::string& argument : arguments)
            if (argument == "{}")
                argument = Native(name);
        const oracle::Outcome outcome = oracle::Execute(arguments);
        return outcome.exitCode == 0 ? outcome.output : std::string();
    }

    TemporaryFolder folder;
    TorxProject project;
    TbqStitcherSettings settings;
    TbqStitchOutputData data;
};
}
