// The bracketed rowA at full size (12 shots of 1200 x 900: every rowA shot halved, kept and
// doubled, at 1/500, 1/250 and 1/125 s): its alignment by orvex -stitchnogui with every set
// linked, against the truth; and its true HDR merge at the true orientations on rowA's
// 2400 x 1200 canvas, at the default settings: the covered pixels with a channel at 0 in the
// merge, and the tone-mapped panorama's mean and clipped channels against the middle
// exposure's, under the camera curve the shots were made with and under a new project's.
#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "RowABracketsSupport.h"
#include "TbqStitcherSettings.h"
#include "TbqTextEncoding.h"
#include "TestPaths.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TvkEmorResponse.h"
#include "TvkMemBitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int kShotWidth = 1200;
constexpr int kPanoramaWidth = 2400;

// The unaligned rowA project's settings with the bracketed shots, each set linked when aligned.
void WriteUnalignedProject(const rowa::BracketedRowA& example, const std::string& path)
{
    TorxProject project(false);
    const wxString unaligned = wxString::FromUTF8(rowa::kRowA + "rowA-unaligned.orp");
    ReadProjectFile(ReadTextFileLines(unaligned), kProjectFile, project, true, false, unaligned);
    project.ClearImagesAndControlPoints();
    rowa::AddBracketedShots(project, example);
    project.defaults.hdrDefaultLinkMode = 0;
    project.defaults.batchStitch = false;
    WriteBytes(path, WriteProjectFile(project, kProjectFile, wxString::FromUTF8(path)).utf8_string());
}

// orvex -stitchnogui aligning the bracketed rowA: the worst yaw, pitch and roll error of any
// shot against the truth and the largest difference of a linked shot from its set's first.
void AlignBracketedRowA(benchmark::State& state)
{
    TemporaryFolder folder;
    TemporaryFolder configuration;
    const rowa::BracketedRowA example = rowa::WriteBracketedRowA(folder.Native() + "/", kShotWidth);
    const std::string project = folder.Native("brackets.orp");
    const std::string aligned = folder.Native("aligned.orp");
    WriteUnalignedProject(example, project);
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
    environment.Set("DISPLAY", nullptr);
    for (auto _ : state)
    {
        const oracle::Outcome run = oracle::Execute(
            {testpaths::InProgramFolder("../source/orvex"), "-stitchnogui", project, "-savepts", aligned});
        if (run.exitCode != 0)
        {
            state.SkipWithError(run.errorOutput.c_str());
            return;
        }
    }
    TorxProject result(false);
    const wxString name = wxString::FromUTF8(aligned);
    ReadProjectFile(ReadTextFileLines(name), kProjectFile, result, true, false, name);
    double worstYaw = 0, worstLevel = 0, worstInSet = 0;
    const size_t setSize = rowa::Brackets().size();
    for (size_t i = 0; i < result.images.size() && i < example.shots.size(); ++i)
    {
        const TorxImage& image = *result.images[i];
        const TorxImage& first = *result.images[i - i % setSize];
        worstYaw = std::max(worstYaw, std::abs(image.yaw - example.shots[i].yaw));
        worstLevel = std::max({worstLevel, std::abs(image.pitch), std::abs(image.roll)});
        worstInSet = std::max({worstInSet, std::abs(image.yaw - first.yaw), std::abs(image.pitch - first.pitch),
                               std::abs(image.roll - first.roll)});
    }
    std::printf("Bracketed rowA aligned by orvex -stitchnogui, sets linked: worst yaw error %.4f deg, worst pitch "
                "or roll %.4f deg (goal: within 0.05 of the unbracketed row, which comes within 0.02 of the "
                "truth), largest difference of a linked shot from its set %.4f deg (goal 0)\n",
                worstYaw, worstLevel, worstInSet);
    state.counters["worst yaw error"] = worstYaw;
    state.counters["linked difference"] = worstInSet;
}

struct Figures
{
    long covered = 0;
    long withZero = 0;
    long black = 0;
    long droppedHeld = 0;
    double middleSum = 0;
    double toneMappedSum = 0;
    long middleClipped = 0;
    long toneMappedClipped = 0;
};

// Over the pixels that the merge and every exposure cover whole.
Figures Measure(TvkMemBitmap& merged, std::vector<TvkMemBitmap>& planes, TvkMemBitmap& toneMapped)
{
    Figures f;
    const size_t middle = planes.size() / 2;
    std::vector<TvkMemBitmap*> bitmaps{&merged, &toneMapped};
    for (TvkMemBitmap& plane : planes)
        bitmaps.push_back(&plane);
    for (TvkMemBitmap* bitmap : bitmaps)
        bitmap->BeginRead();
    for (int y = 0; y < merged.GetHeight(); ++y)
    {
        for (TvkMemBitmap* bitmap : bitmaps)
            bitmap->KeepLineMapped(y);
        const auto* m = reinterpret_cast<const float*>(merged.GetLine(y));
        const std::uint8_t* t = toneMapped.GetLine(y);
        for (int x = 0; x < merged.GetWidth(); ++x)
        {
            const float* pixel = m + x * 4;
            bool covered = pixel[3] >= 0.999f;
            for (TvkMemBitmap& plane : planes)
                covered = covered && plane.GetLine(y)[x * 4 + 3] == 255;
            if (!covered)
                continue;
            ++f.covered;
            f.withZero += pixel[0] == 0 || pixel[1] == 0 || pixel[2] == 0 ? 1 : 0;
            f.black += pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 ? 1 : 0;
            bool dropped = false;
            for (int c = 0; c < 3; ++c)
            {
                for (TvkMemBitmap& plane : planes)
                    dropped = dropped || (plane.GetLine(y)[x * 4 + c] >= 10 && !(pixel[c] > 0));
                const std::uint8_t middleValue = planes[middle].GetLine(y)[x * 4 + c];
                f.middleSum += middleValue;
                f.middleClipped += middleValue >= 250 ? 1 : 0;
                f.toneMappedSum += t[x * 3 + c];
                f.toneMappedClipped += t[x * 3 + c] >= 250 ? 1 : 0;
            }
            f.droppedHeld += dropped ? 1 : 0;
        }
    }
    for (TvkMemBitmap* bitmap : bitmaps)
        bitmap->EndRead();
    return f;
}

// The true HDR merge and its tone mapping at the default settings, the shots at their true
// orientations with no exposure of their own, under the response they were made with
// (argument 0) or under the default camera curve of a new project (1).
void MergeBracketedRowA(benchmark::State& state)
{
    const bool defaultCurve = state.range(0) != 0;
    TemporaryFolder folder;
    const rowa::BracketedRowA example = rowa::WriteBracketedRowA(folder.Native() + "/", kShotWidth);
    TorxProject project(false);
    rowa::AddBracketedShots(project, example);
    rowa::SetTrueOrientations(project, example.shots);
    rowa::SetReferencePanorama(project, kPanoramaWidth);
    if (defaultCurve)
        SetDefaultEmorCoefficients(project.cameraCurveParams, 5);
    else
        rowa::SetShotResponse(project);
    project.outputSettings.outputFile = folder.Path("merged.jpg");
    project.outputSettings.outputFileType = kOwnTypeJpeg;
    TorxHdrSettings& hdr = project.hdrSettings;
    hdr.enabled = true;
    hdr.method = kTrueHdr;
    hdr.outputHdrBlended = hdr.outputToneMapped = hdr.outputBlendPlanes = true;
    hdr.outputHdrLayers = hdr.outputHdrBlendPlanes = hdr.outputLayers = false;
    TbqStitcherSettings settings;
    TvkMemBitmap merged;
    std::vector<TvkMemBitmap> planes;
    for (auto _ : state)
        settings.StitchProject(project, "", false, &merged, &planes);
    TvkMemBitmap toneMapped;
    toneMapped.LoadFromFile(folder.Path("merged.jpg"), true);
    const Figures f = Measure(merged, planes, toneMapped);
    const double channels = 3.0 * static_cast<double>(std::max(f.covered, 1L));
    const char* curve = defaultCurve ? "a new project's default camera curve" : "the shots' own camera curve";
    std::printf("Bracketed rowA merged at the true orientations under %s, 2400 x 1200, %ld covered pixels: a "
                "channel at 0 in %.4f %% of them, all three in %.4f %%, a channel at 0 that some exposure holds at "
                "10 or more in %.4f %% (goal 0)\n",
                curve, f.covered, 100.0 * f.withZero / std::max(f.covered, 1L),
                100.0 * f.black / std::max(f.covered, 1L),
                100.0 * f.droppedHeld / std::max(f.covered, 1L));
    std::printf("Bracketed rowA tone-mapped at the default settings under %s: mean %.1f against the middle "
                "exposure's %.1f (%+.1f %%, goal within 15 %%), channels at 250 or more %.2f %% against %.2f %% (goal "
                "below 2 %%)\n",
                curve, f.toneMappedSum / channels, f.middleSum / channels,
                100.0 * (f.toneMappedSum / std::max(f.middleSum, 1.0) - 1), 100.0 * f.toneMappedClipped / channels,
                100.0 * f.middleClipped / channels);
    state.counters["zero channel %"] = 100.0 * f.withZero / std::max(f.covered, 1L);
    state.counters["tone-mapped mean"] = f.toneMappedSum / channels;
}
}

BENCHMARK(AlignBracketedRowA)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MergeBracketedRowA)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
