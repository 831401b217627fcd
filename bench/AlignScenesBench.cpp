// Alignment on generated scenes of known geometry: every scene of bench/scenes/make_scenes.py
// (rendered once into align-scenes/ beside this program) aligned by orvex's batch align and by
// OpenCV's stitching module, each judged against the scene's truth: aligned or refused, field
// of view, the worst yaw, pitch and roll after one common rotation is taken out, exposures
// (ours only: OpenCV's registration estimates none) and time; then the counts per tool.
#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "RowACornerSupport.h"
#include "RowAExample.h"
#include "SceneErrors.h"
#include "TbqTextEncoding.h"
#include "TbqTextFiles.h"
#include "TestPaths.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkImageFileType.h"
#include "TvkParameterUncertainty.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace
{
// What the targets call aligned well: field of view within 1 %, every angle within 0.2 degrees.
constexpr double kFovTolerancePercent = 1.0;
constexpr double kAngleTolerance = 0.2;
// Exposures are compared at this stored value, a mid-tone clear of clipping at every step.
constexpr double kExposureLevel = 0.4;
constexpr int kSeries = 1;
constexpr int kSceneCount = 30;

struct Result
{
    bool aligned = false;
    std::string why; // a refusal's message
    double seconds = 0;
    double fovError = 0; // percent, worst over the shots' lenses
    scenes::AngleErrors angles;
    std::vector<double> exposureErrors; // EV per shot (ours only)
    // The standard errors of the aligned values, from the points' normal matrix (ours only):
    // the worst field of view in percent and the worst angle in degrees, and whether they
    // pin the alignment within the tolerance.
    double fovBound = NAN, angleBound = NAN;
    bool pinned = false;

    bool WithinTolerance() const
    {
        return aligned && fovError <= kFovTolerancePercent && angles.Worst() <= kAngleTolerance;
    }
};

struct Scene
{
    std::string name;
    std::string kind;
    std::string folder; // with its trailing slash
    std::vector<rowa::Shot> shots;
    int width = 0, height = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string FirstLine(const std::string& text)
{
    const std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "no message" : line;
}

// The scenes, rendered first when the folder holds no complete set; why not on failure.
std::string LoadScenes(std::vector<Scene>& scenes)
{
    const std::string folder = testpaths::InProgramFolder("align-scenes");
    const std::string index = folder + "/scenes.txt";
    if (!std::filesystem::exists(index))
    {
        const std::string missing = oracle::PythonModulesMissingReason("numpy, PIL");
        if (!missing.empty())
            return missing;
        std::printf("Rendering %d scenes into %s (once)\n", kSceneCount, folder.c_str());
        const oracle::Outcome made =
            oracle::Execute({oracle::PythonPath(), testpaths::SourceFolder() + "/bench/scenes/make_scenes.py", folder,
                             "--series", std::to_string(kSeries), "--count", std::to_string(kSceneCount)});
        if (made.exitCode != 0)
            return "the scene generator failed: " + made.errorOutput;
    }
    std::ifstream lines(index);
    std::string line;
    std::getline(lines, line); // the series
    while (std::getline(lines, line))
    {
        Scene scene;
        std::istringstream words(line);
        int count = 0;
        words >> scene.name >> scene.kind >> count;
        scene.folder = folder + "/" + scene.name + "/";
        scene.shots = rowa::ReadTruth(wxString::FromUTF8(scene.folder + "truth.txt"));
        if (static_cast<int>(scene.shots.size()) != count || scene.shots.empty())
            return scene.folder + "truth.txt does not hold the scene's shots";
        GetImageFileInfo(wxString::FromUTF8(scene.folder + scene.shots[0].file), &scene.width, &scene.height, nullptr,
                         false, nullptr);
        scenes.push_back(scene);
    }
    return scenes.empty() ? index + " lists no scene" : "";
}

// The scene's shots unaligned, the lens at the camera data's field of view, with batch align
// on as the unaligned rowA example has it and exposure optimisation on; no stitch.
void WriteUnalignedProject(const Scene& scene, const std::string& path)
{
    TorxProject project(false);
    rowa::AddShots(project, scene.shots, scene.folder, scene.width, scene.height);
    project.lens.hfov = scenes::CameraDataFov(scene.shots[0].hfov);
    project.SyncLinkedImageValues();
    TorxProjectDefaults& align = project.defaults;
    align.batchStitch = false;
    align.batchAlign = true;
    align.generateControlPoints = align.optimize = align.optimizePrealign = align.straighten = true;
    align.optimizeExposure = true;
    align.fit = align.chooseProjection = align.setOptimumSize = false;
    const wxString name = wxString::FromUTF8(path);
    WriteTextFile(WriteProjectFile(project, kProjectFile, name), name, wxConvUTF8);
}

std::vector<scenes::Orientation> TrueOrientations(const Scene& scene)
{
    std::vector<scenes::Orientation> truth;
    for (const rowa::Shot& shot : scene.shots)
        truth.push_back({shot.yaw, shot.pitch, shot.roll});
    return truth;
}

void StoreBounds(TorxProject& aligned, Result& result)
{
    TvkOptimizerModel model;
    model.SetupFromProject(aligned, false);
    result.fovBound = result.angleBound = 0;
    const std::vector<TvkValueUncertainty> errors = EstimateStandardErrors(model);
    for (const TvkValueUncertainty& e : errors)
    {
        if (e.variable.value == ovHfov)
            result.fovBound = std::max(result.fovBound, 100 * e.standardError / e.value);
        else if (e.variable.value == ovYaw || e.variable.value == ovPitch || e.variable.value == ovRoll)
            result.angleBound = std::max(result.angleBound, e.standardError);
    }
    result.pinned = ArePinnedWithinTolerance(errors);
}

Result AlignWithOrvex(const Scene& scene)
{
    TemporaryFolder work;
    TemporaryFolder configuration;
    const std::string project = work.Native("scene.orp");
    const std::string aligned = work.Native("aligned.orp");
    WriteUnalignedProject(scene, project);
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
    environment.Set("DISPLAY", nullptr);
    Result result;
    const auto start = std::chrono::steady_clock::now();
    const oracle::Outcome run = oracle::Execute(
        {testpaths::InProgramFolder("../source/orvex"), "-stitchnogui", project, "-savepts", aligned});
    result.seconds = SecondsSince(start);
    if (run.exitCode != 0)
        result.why = FirstLine(run.errorOutput);
    else if (!std::filesystem::exists(aligned))
        result.why = "no aligned project written";
    if (!result.why.empty())
        return result;
    TorxProject found(false);
    const wxString name = wxString::FromUTF8(aligned);
    ReadProjectFile(ReadTextFileLines(name), kProjectFile, found, true, false, name);
    if (found.images.size() != scene.shots.size())
    {
        result.why = "the aligned project holds another number of images";
        return result;
    }
    result.aligned = true;
    std::vector<scenes::Orientation> orientations;
    for (std::size_t i = 0; i < found.images.size(); ++i)
    {
        const TorxImage& image = *found.images[i];
        orientations.push_back({image.yaw, image.pitch, image.roll});
        const double fov = image.ownLens ? image.lens.hfov : found.lens.hfov;
        result.fovError = std::max(result.fovError, scenes::PercentError(fov, scene.shots[i].hfov));
        const double ratio = scenes::StoredValueRatio(found, static_cast<int>(i), kExposureLevel);
        result.exposureErrors.push_back(std::log2(ratio * scene.shots[0].exposure / scene.shots[i].exposure));
    }
    result.angles = scenes::WorstAfterCommonRotation(TrueOrientations(scene), orientations);
    StoreBounds(found, result);
    return result;
}

Result AlignWithOpenCv(const Scene& scene)
{
    std::vector<std::string> command{oracle::PythonPath(), testpaths::SourceFolder() + "/bench/scenes/opencv_align.py"};
    for (const rowa::Shot& shot : scene.shots)
        command.push_back(scene.folder + shot.file);
    Result result;
    const oracle::Outcome run = oracle::Execute(command);
    std::istringstream lines(run.output);
    std::string status;
    lines >> status >> result.seconds;
    if (run.exitCode != 0 || (status != "aligned" && status != "refused"))
    {
        result.why = "the OpenCV script failed: " + FirstLine(run.errorOutput);
        return result;
    }
    if (status == "refused")
    {
        std::getline(lines >> std::ws, result.why);
        return result;
    }
    std::vector<scenes::Orientation> orientations;
    for (const rowa::Shot& shot : scene.shots)
    {
        std::string word;
        double fov = 0;
        std::array<double, 9> rotation{};
        lines >> word >> fov;
        for (double& value : rotation)
            lines >> value;
        if (!lines || word != "camera")
        {
            result.why = "the OpenCV script printed too few cameras";
            return result;
        }
        result.fovError = std::max(result.fovError, scenes::PercentError(fov, shot.hfov));
        orientations.push_back(scenes::FromCameraRotation(rotation));
    }
    result.aligned = true;
    result.angles = scenes::WorstAfterCommonRotation(TrueOrientations(scene), orientations);
    return result;
}

std::string Cell(const Result& r)
{
    char text[160];
    if (!r.aligned)
        std::snprintf(text, sizeof text, "%-8s %6s %6s %6s %6s %7.1f", "refused", "-", "-", "-", "-", r.seconds);
    else
        std::snprintf(text, sizeof text, "%-8s %6.2f %6.2f %6.2f %6.2f %7.1f",
                      r.WithinTolerance() ? "aligned" : "OUTSIDE", r.fovError, r.angles.yaw, r.angles.pitch,
                      r.angles.roll, r.seconds);
    return text;
}

void PrintTotals(const char* tool, const std::vector<Result>& results)
{
    int aligned = 0, within = 0;
    double seconds = 0;
    std::vector<double> fov, angle;
    for (const Result& r : results)
    {
        seconds += r.seconds;
        if (!r.aligned)
            continue;
        ++aligned;
        within += r.WithinTolerance();
        fov.push_back(r.fovError);
        angle.push_back(r.angles.Worst());
    }
    const int refused = static_cast<int>(results.size()) - aligned;
    std::printf("%-7s aligned %2d of %zu (within 1 %% and 0.2 deg: %d, outside: %d), refused %d; "
                "median fov error %.3f %%, median worst angle %.3f deg; %.1f s in all\n",
                tool, aligned, results.size(), within, aligned - within, refused, rowa::Median(fov), rowa::Median(angle),
                seconds);
}

void AlignScenes(benchmark::State& state)
{
    std::vector<Scene> scenes;
    const std::string why = LoadScenes(scenes);
    if (!why.empty())
    {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string opencvMissing = oracle::PythonModulesMissingReason("cv2");
    std::vector<Result> ours, theirs;
    for (auto _ : state)
    {
        ours.clear();
        theirs.clear();
        std::printf("%-8s %-4s %2s %5s | %-8s %6s %6s %6s %6s %7s %6s %6s %6s %3s | %-8s %6s %6s %6s %6s %7s\n",
                    "scene", "kind", "n", "hfov", "orvex", "fov%", "yaw", "pitch", "roll", "s", "EV", "se%", "se",
                    "pin", "opencv", "fov%", "yaw", "pitch", "roll", "s");
        for (const Scene& scene : scenes)
        {
            ours.push_back(AlignWithOrvex(scene));
            const Result& our = ours.back();
            Result their;
            their.why = opencvMissing;
            theirs.push_back(opencvMissing.empty() ? AlignWithOpenCv(scene) : their);
            double worstExposure = 0;
            for (double e : our.exposureErrors)
                worstExposure = std::max(worstExposure, std::fabs(e));
            std::printf("%-8s %-4s %2zu %5.1f | %s %6.3f %6.2f %6.2f %3s | %s\n", scene.name.c_str(),
                        scene.kind.c_str(), scene.shots.size(), scene.shots[0].hfov, Cell(our).c_str(),
                        our.aligned ? worstExposure : NAN, our.fovBound, our.angleBound,
                        our.aligned ? (our.pinned ? "yes" : "no") : "-", Cell(theirs.back()).c_str());
            if (!our.aligned)
                std::printf("  orvex: %s\n", our.why.c_str());
            else
            {
                std::printf("  orvex exposure error per shot (EV):");
                for (double e : our.exposureErrors)
                    std::printf(" %+.2f", e);
                std::printf("\n");
            }
            if (!theirs.back().aligned)
                std::printf("  opencv: %s\n", theirs.back().why.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("Series %d, %zu scenes; angles after removing one common rotation; OUTSIDE: aligned with success "
                "beyond 1 %% field of view or 0.2 deg\n",
                kSeries, scenes.size());
    PrintTotals("orvex", ours);
    PrintTotals("opencv", theirs);
    std::printf("The control-point finder and optimiser pipeline of the free panorama tools is left out: "
                "that peer is not run here.\n");
}

BENCHMARK(AlignScenes)->Unit(benchmark::kSecond)->Iterations(1);
}
