// Whole stitches in tests: the rowA shots as a project for the own route, a progress object
// that records or cancels, and what the outside tools read from the written files.
#pragma once

#include "FileTestSupport.h"
#include "RowATestSupport.h"
#include "TbqStitcherSettings.h"
#include "TorxProject.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace stitchtest
{
// The rowA shots at their true orientations into an equirectangular panorama 100 degrees wide
// of width x width / 2 pixels, own warper and blender, written as output. The shots are read
// from folder (with its trailing slash), where they are shotWidth pixels wide; shots may list
// them with other file names.
inline void MakeRowAProject(TorxProject& project, int width, const std::string& output,
                            const std::string& folder = rowa::kRowA, int shotWidth = 1200,
                            const std::vector<rowa::Shot>& shots = rowa::ReadTruth())
{
    rowa::AddShots(project, shots, folder);
    for (const auto& image : project.images)
    {
        image->width = shotWidth;
        image->height = shotWidth * 3 / 4;
    }
    rowa::SetTrueOrientations(project, shots);
    rowa::SetReferencePanorama(project, width);
    project.outputSettings.outputFile = wxString::FromUTF8(output);
}

// The rowA shots scaled down to kSmallShotWidth pixels by ImageMagick, made once per test
// program on first use; the folder with its trailing slash, empty when convert failed.
inline constexpr int kSmallShotWidth = 300;
inline const std::string& SmallRowAShots()
{
    static TemporaryFolder folder;
    static const std::string path = [] {
        for (const rowa::Shot& shot : rowa::ReadTruth())
            if (RunTool({"convert", rowa::kRowA + shot.file, "-resize", std::to_string(kSmallShotWidth) + "x",
                         folder.Native(shot.file)}) != 0)
                return std::string();
        return folder.Native() + "/";
    }();
    return path;
}

// MakeRowAProject on the small shots.
inline void MakeSmallRowAProject(TorxProject& project, int width, const std::string& output)
{
    MakeRowAProject(project, width, output, SmallRowAShots(), kSmallShotWidth);
}

inline void SetHdrOutputs(TorxProject& project, int method, bool hdrLayers, bool hdrPlanes, bool hdrBlended,
                          bool toneMapped, bool layers, bool planes)
{
    TorxHdrSettings& hdr = project.hdrSettings;
    hdr.enabled = true;
    hdr.method = method;
    hdr.outputHdrLayers = hdrLayers;
    hdr.outputHdrBlendPlanes = hdrPlanes;
    hdr.outputHdrBlended = hdrBlended;
    hdr.outputToneMapped = toneMapped;
    hdr.outputLayers = layers;
    hdr.outputBlendPlanes = planes;
}

// Settings as a console caller fills them: no outside blender, no bitmap collection.
inline TbqStitcherSettings MakeSettings(TvkMultiLevelProgress* progress, int threads = 1)
{
    TbqStitcherSettings settings;
    settings.progress = progress;
    settings.threadCount = threads;
    return settings;
}

// A progress object whose k-th abort check (counting from 1) cancels; 0 never cancels.
// Counts the checks of the calling thread only, so the count does not depend on how the
// workers interleave.
class CancellingProgress : public TvkMultiLevelProgress
{
public:
    explicit CancellingProgress(int cancelAt) : m_CancelAt(cancelAt) { SetPumpMessages(false); }
    void CheckAbort(bool force = false) override
    {
        if (std::this_thread::get_id() == m_Owner && ++m_Checks == m_CancelAt)
            Abort();
        TvkMultiLevelProgress::CheckAbort(force);
    }
    int Checks() const { return m_Checks; }

private:
    const int m_CancelAt;
    const std::thread::id m_Owner = std::this_thread::get_id();
    int m_Checks = 0;
};

// width x height as identify (ImageMagick) reads the file; empty when it cannot.
inline std::string IdentifySize(const std::string& path)
{
    std::string output;
    if (RunTool({"identify", "-format", "%wx%h", path + "[0]"}, &output) != 0)
        return {};
    return output;
}
}
