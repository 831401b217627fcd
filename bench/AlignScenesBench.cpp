// Alignment on generated scenes of known geometry: every scene of bench/scenes/make_scenes.py
// (rendered once into align-scenes/ beside this program) aligned by orvex's batch align and by
// OpenCV's stitching module, each judged against the scene's truth: aligned or refused, field
// of view, the worst yaw, pitch and roll after one common rotation is taken out, exposures
// (ours only: OpenCV's registration estimates none) and time; then the counts per tool.
// ScenePointStages follows the control-point generator through its stages on every pair of
// neighbouring shots, against the truth, to show where a pair loses its points.
#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "Random15.h"
#include "RowACornerSupport.h"
#include "RowAExample.h"
#include "SceneErrors.h"
#include "TacpPairMatches.h"
#include "TbqTextEncoding.h"
#include "TbqTextFiles.h"
#include "TestPaths.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkImageFileType.h"
#include "TvkParameterUncertainty.h"
#include "TvkPointMapping.h"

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
// The printed tables spell out 1 % and 0.2 deg as plain text, so those messages must change
// together with these two limits.
constexpr double kAngleTolerance = 0.2;
// Exposures are compared at this stored value, a mid-tone clear of clipping at every step.
constexpr double kExposureLevel = 0.4;
// The series and the count reach the scene generator only when align-scenes/ holds no scenes.txt.
// After changing either, remove that folder, or the scenes already rendered are used again.
constexpr int kSeries = 1;
constexpr int kSceneCount = 30;

// One tool's outcome on one scene. The errors mean something only while aligned is true: a failed
// run keeps the defaults, or a fovError gathered from part of the shots, and gives its reason in
// why. The bounds start as NAN so that a run without them does not print as a perfect 0.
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

    // Both limits are inclusive, so a field of view error of exactly 1 % still passes. A refused
    // scene gives false, since its untouched zero errors would otherwise look like a perfect
    // alignment.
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
    // Read from the first shot's file alone and then used for every shot of the scene, so the
    // shots of one scene must share one size.
    int width = 0, height = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Without a line break, find gives npos and substr takes the whole text. Empty text, or text that
// starts with a line break, becomes "no message": AlignWithOrvex recognises a failed run by a
// non-empty why, so this must not return an empty string.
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
    // The index alone stands for the whole set; the folder's other files are not looked at before
    // deciding whether to render.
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
    // The first line is no scene and has to be consumed here, or the loop below would take it for
    // one.
    std::getline(lines, line); // the series
    while (std::getline(lines, line))
    {
        Scene scene;
        std::istringstream words(line);
        int count = 0;
        words >> scene.name >> scene.kind >> count;
        scene.folder = folder + "/" + scene.name + "/";
        scene.shots = rowa::ReadTruth(wxString::FromUTF8(scene.folder + "truth.txt"));
        // The index and truth.txt must agree on the number of shots. The test for an empty list
        // also protects the next statement and the later users of shots[0].
        if (static_cast<int>(scene.shots.size()) != count || scene.shots.empty())
            return scene.folder + "truth.txt does not hold the scene's shots";
        GetImageFileInfo(wxString::FromUTF8(scene.folder + scene.shots[0].file), &scene.width, &scene.height, nullptr,
                         false, nullptr);
        scenes.push_back(scene);
    }
    // An index that could not be opened ends here as well: the loop reads no line and the list
    // stays empty.
    return scenes.empty() ? index + " lists no scene" : "";
}

// The scene's shots unaligned, the lens at the camera data's field of view, with batch align
// on as the unaligned rowA example has it and exposure optimisation on; no stitch.
void WriteUnalignedProject(const Scene& scene, const std::string& path)
{
    TorxProject project(false);
    rowa::AddShots(project, scene.shots, scene.folder, scene.width, scene.height);
    // The project starts from CameraDataFov of the first shot's field of view instead of the true
    // value itself; AlignWithOrvex later measures the aligned lens against the truth. The lens is
    // set before the linked image values are synchronised and the file is written.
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

// Listed in the order of scene.shots, which is also the order in which both aligners collect the
// orientations they found, so entries with the same index belong to the same shot.
std::vector<scenes::Orientation> TrueOrientations(const Scene& scene)
{
    std::vector<scenes::Orientation> truth;
    for (const rowa::Shot& shot : scene.shots)
        truth.push_back({shot.yaw, shot.pitch, shot.roll});
    return truth;
}

// Rebuilds the optimiser's model from the aligned project and keeps the largest standard error of
// each kind. The field of view is taken relative to its value: 0.2 degrees on 40 gives 100 * 0.2 /
// 40 = 0.5 %. Angles stay in degrees.
void StoreBounds(TorxProject& aligned, Result& result)
{
    TvkOptimizerModel model;
    model.SetupFromProject(aligned, false);
    // The bounds must leave NAN before the loop: std::max(NAN, x) returns its first argument
    // because the comparison is false, so NAN would never be replaced.
    result.fovBound = result.angleBound = 0;
    const std::vector<TvkValueUncertainty> errors = EstimateStandardErrors(model);
    for (const TvkValueUncertainty& e : errors)
    {
        if (e.variable.value == ovHfov)
            result.fovBound = std::max(result.fovBound, 100 * e.standardError / e.value);
        else if (e.variable.value == ovYaw || e.variable.value == ovPitch || e.variable.value == ovRoll)
            result.angleBound = std::max(result.angleBound, e.standardError);
    }
    // Judged by ArePinnedWithinTolerance from the same errors. The tolerances at the top of this
    // file are not passed to it, so changing them leaves this answer as it was.
    result.pinned = ArePinnedWithinTolerance(errors);
}

// Writes the scene as an unaligned project, runs orvex on it as a separate process and reads the
// aligned project back to compare it with the truth. A failure at any step returns early with why
// set and aligned still false. The time of the run is recorded even then.
Result AlignWithOrvex(const Scene& scene)
{
    TemporaryFolder work;
    TemporaryFolder configuration;
    const std::string project = work.Native("scene.orp");
    const std::string aligned = work.Native("aligned.orp");
    WriteUnalignedProject(scene, project);
    // The child process inherits these variables, so they are set before it starts. The fresh
    // configuration folder keeps the user's own saved settings from influencing the result.
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
    environment.Set("DISPLAY", nullptr);
    Result result;
    // The time covers the whole process: start, reading the shots, alignment and writing the
    // project.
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
    // The loop below pairs image i with shot i of the truth, so a differing count would compare
    // the wrong shots or read past the end of the list.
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
        // An image with its own lens carries its own field of view; the others use the project's.
        const double fov = image.ownLens ? image.lens.hfov : found.lens.hfov;
        result.fovError = std::max(result.fovError, scenes::PercentError(fov, scene.shots[i].hfov));
        const double ratio = scenes::StoredValueRatio(found, static_cast<int>(i), kExposureLevel);
        // The true ratio of shot i to the first shot is exposure i / exposure 0, so the error is
        // log2(found ratio / true ratio). With true exposures 1 and 2 and a found ratio of 2.1, it
        // is log2(2.1 * 1 / 2), about +0.07 EV. A positive value means the ratio came out too
        // large.
        result.exposureErrors.push_back(std::log2(ratio * scene.shots[0].exposure / scene.shots[i].exposure));
    }
    // Overlapping shots fix only how they lie to each other, not where the whole panorama points,
    // so a shared rotation must not count as an error.
    result.angles = scenes::WorstAfterCommonRotation(TrueOrientations(scene), orientations);
    StoreBounds(found, result);
    return result;
}

// Passes the shots to the script in scene order and parses what it prints: a status word and the
// seconds, then either the reason for a refusal or, for each shot, the word camera, a field of
// view and nine rotation values. The seconds are the script's own figure, while AlignWithOrvex
// times a whole process.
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
    // With no output, status stays empty and the run counts as failed. A non-zero exit code counts
    // as failure whatever status was printed.
    if (run.exitCode != 0 || (status != "aligned" && status != "refused"))
    {
        result.why = "the OpenCV script failed: " + FirstLine(run.errorOutput);
        return result;
    }
    if (status == "refused")
    {
        // Reading the seconds leaves the line break in the stream. Skipping white space first
        // makes getline return the message instead of an empty rest of line.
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
        // One check after all the reads is enough, because a failed read leaves the stream failed
        // for those that follow. If a number is missing, the next camera word is met where a
        // number is due, and that fails too.
        if (!lines || word != "camera")
        {
            result.why = "the OpenCV script printed too few cameras";
            return result;
        }
        result.fovError = std::max(result.fovError, scenes::PercentError(fov, shot.hfov));
        orientations.push_back(scenes::FromCameraRotation(rotation));
    }
    // Set only after every shot's camera was read, so a cut-off output cannot count as an
    // alignment.
    result.aligned = true;
    result.angles = scenes::WorstAfterCommonRotation(TrueOrientations(scene), orientations);
    return result;
}

// Both formats fill the same 44 characters, matching the header that AlignScenes prints; a width
// changed in one must change in the others. Every result that is not aligned shows as refused,
// including a failed script or a missing cv2 module, and the reason follows on a line of its own.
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

// With 30 results, 27 aligned and 25 of those within tolerance, this prints outside 27 - 25 = 2
// and refused 30 - 27 = 3. The medians cover all aligned scenes, those outside tolerance too,
// while the seconds also include the runs that did not align.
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
    // A missing cv2 does not stop the benchmark: orvex is still run, and each OpenCV result
    // carries this text as its reason.
    const std::string opencvMissing = oracle::PythonModulesMissingReason("cv2");
    std::vector<Result> ours, theirs;
    for (auto _ : state)
    {
        // Emptied on each pass, so the totals after the loop describe the last pass alone.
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
            // The table shows the largest error without its sign; the line below it gives the
            // signed error of each shot.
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
            // Flushed after every scene, so that progress shows during a long run even when the
            // output goes to a file or a pipe.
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

// A found match is right when its second end lies this close to where the truth maps its first.
constexpr double kRightWithin = 3;
// A corner of one shot counts as found again in the other when one lies this close to its true place.
constexpr double kFoundAgainWithin = 2;

// The shot where the truth has it, as the scene's size gives it.
TvkWarpImageParams TrueShot(const Scene& scene, int shot)
{
    TvkWarpImageParams params = rowa::ShotParams(scene.shots[shot]);
    params.Rescale(scene.width, scene.height);
    return params;
}

// Where the truth takes position (x, y) of shot a in shot b, pixel centres at +0.5.
std::optional<std::pair<double, double>> TruePlace(const Scene& scene, int a, int b, double x, double y)
{
    // The half pixel is added before mapping and taken off afterwards: x = 99 goes in as 99.5, and
    // a result of 40.5 comes back as 40. The bounds are tested before it is taken off, on the
    // scale where the image runs from 0 up to, but not including, its width. A point that cannot
    // be mapped, or that lands outside, has no place.
    double toX = 0, toY = 0;
    if (!MapPoint(TrueShot(scene, a), TrueShot(scene, b), x + 0.5, y + 0.5, toX, toY) || toX < 0 || toY < 0 ||
        toX >= scene.width || toY >= scene.height)
        return std::nullopt;
    return std::make_pair(toX - 0.5, toY - 0.5);
}

// The first position belongs to shot a and the second to shot b; swapping only one of the two
// pairs gives a wrong verdict. With the true place at (100, 50), a match at (102, 52) is 2.83 px
// off and right, one at (103, 51) is 3.16 px off and wrong. A first end that the truth places
// outside shot b is wrong too.
bool RightMatch(const Scene& scene, int a, int b, double x1, double y1, double x2, double y2)
{
    const auto place = TruePlace(scene, a, b, x1, y1);
    return place && std::hypot(place->first - x2, place->second - y2) <= kRightWithin;
}

// Euclidean distance of the 16-bit descriptors, divided by 32767 to bring it to the scale of
// m_MatchDistance, with which OverlapOf compares it. Descriptors that differ in one component by
// 16384 are about 0.5 apart.
double DescriptorDistance(const TacpCorner& a, const TacpCorner& b)
{
    double squares = 0;
    for (int i = 0; i < kDescriptorLength; ++i)
        squares += std::pow(static_cast<double>(a.descriptor[i]) - b.descriptor[i], 2);
    return std::sqrt(squares) / 32767;
}

// One pair's corners of its first shot that the truth places inside the second, those found
// again there, and those whose descriptors lie within the match distance of the corner found.
struct Overlap
{
    // Each count is a subset of the one before: inside >= foundAgain >= alike.
    int inside = 0, foundAgain = 0, alike = 0;
};

// For each corner of shot a, searches all of shot b's corners for the one nearest to its true
// place. Only that nearest corner's descriptor is compared, so a similar corner a little farther
// off does not count as alike. Two corners of shot a may find the same corner of shot b.
Overlap OverlapOf(const Scene& scene, const rowa::CornerRun& run, int a, int b)
{
    Overlap overlap;
    for (const TacpCornerEntry& first : run.entries)
    {
        if (first.image != a)
            continue;
        const auto place = TruePlace(scene, a, b, first.corner->x, first.corner->y);
        if (!place)
            continue;
        ++overlap.inside;
        const TacpCorner* nearest = nullptr;
        // Serves as both the search radius and the best distance so far. With corners 1.8, 0.7 and
        // 1.2 px away, the first is taken, the second replaces it and the third is passed over.
        double distance = kFoundAgainWithin;
        for (const TacpCornerEntry& second : run.entries)
            if (second.image == b &&
                std::hypot(second.corner->x - place->first, second.corner->y - place->second) <= distance)
            {
                distance = std::hypot(second.corner->x - place->first, second.corner->y - place->second);
                nearest = second.corner;
            }
        if (!nearest)
            continue;
        ++overlap.foundAgain;
        overlap.alike += DescriptorDistance(*first.corner, *nearest) <= run.generator.m_MatchDistance;
    }
    return overlap;
}

// Corners, matching and candidates through the generator's own pools; the points each pair
// keeps through the generator's own matching with consensus, from random start 1.
void PrintStages(const Scene& scene)
{
    std::vector<TvkMemBitmap> bitmaps;
    // A copy, because the loop below overwrites the field of view with the camera data's. The
    // generator must work from that value, while scene.shots keeps the truth by which its matches
    // are judged.
    std::vector<rowa::Shot> described = scene.shots;
    TacpGenerator generator;
    for (rowa::Shot& shot : described)
    {
        bitmaps.emplace_back();
        bitmaps.back().LoadFromFile(wxString::FromUTF8(scene.folder + shot.file), true);
        // Must come before FinderDescription, which builds the generator's image from this shot.
        shot.hfov = scenes::CameraDataFov(shot.hfov);
        TvkWarpImageParams image = rowa::FinderDescription(shot);
        image.Rescale(scene.width, scene.height);
        generator.m_Images.push_back(image);
    }
    generator.m_Bitmaps = bitmaps;
    rowa::CornerRun run(generator, bitmaps, described);
    // The order matters: the entries are made from the corners found, and the matching works on
    // the entries.
    run.Find(0);
    run.MakeEntries();
    TacpCandidateMatches candidates;
    // The candidate lists hold indices into run.entries, which must therefore stay unchanged until
    // the pairs have been printed below.
    CollectCandidateMatches(nullptr, run.entries, run.Match(0), {}, candidates);
    {
        // The random start is confined to this block and is the same for every scene, so one
        // scene's kept points do not depend on the scenes run before it.
        const platform::ScopedRandomStart start(1);
        generator.FindControlPointsMain(true);
    }
    std::printf("%s %s, %zu shots of %dx%d; corners per shot:", scene.name.c_str(), scene.kind.c_str(),
                scene.shots.size(), scene.width, scene.height);
    for (const auto& finder : run.finders)
        std::printf(" %zu", finder->GetCornerList().size());
    std::printf("\n");
    const int count = static_cast<int>(scene.shots.size());
    // Neighbours are consecutive shots, and a ring also joins its last shot to its first. With
    // eight shots, a ring gives the pairs 0-1 to 7-0, while other kinds stop at 6-7.
    for (int a = 0; a + 1 < count || (scene.kind == "ring" && a < count); ++a)
    {
        const int b = (a + 1) % count;
        const Overlap overlap = OverlapOf(scene, run, a, b);
        int right = 0;
        const auto& list = candidates.lists[{a, b}];
        for (const auto& [first, second] : list)
            right += RightMatch(scene, a, b, run.entries[first].corner->x, run.entries[first].corner->y,
                                run.entries[second].corner->x, run.entries[second].corner->y);
        int kept = 0, keptRight = 0;
        for (const TvkOptimizerControlPoint& point : generator.m_ControlPoints)
        {
            // A control point may name the two shots in either order. The truth has to be mapped
            // from the shot that holds the first position, so a reversed point is checked from b
            // to a.
            const bool forward = point.m_Image1 == a && point.m_Image2 == b;
            if (!forward && !(point.m_Image1 == b && point.m_Image2 == a))
                continue;
            ++kept;
            keptRight += forward ? RightMatch(scene, a, b, point.m_X1, point.m_Y1, point.m_X2, point.m_Y2)
                                 : RightMatch(scene, b, a, point.m_X1, point.m_Y1, point.m_X2, point.m_Y2);
        }
        // The place where the numbers drop tells which stage loses the pair: many corners found
        // again but few alike points to the descriptors, many right candidates but none kept
        // points to the consensus.
        std::printf("  %d-%d: %3d corners of %d inside %d, %3d found again there, %3d of them alike | "
                    "candidates %3zu, right %3d | kept %2d, right %2d%s\n",
                    a, b, overlap.inside, a, b, overlap.foundAgain, overlap.alike, list.size(), right, kept,
                    keptRight, kept == 0 ? "  <- no points" : "");
    }
    std::fflush(stdout);
}

// Loading the scenes, and rendering them on a first run, comes before the loop and so stays out of
// the measured time.
void ScenePointStages(benchmark::State& state)
{
    std::vector<Scene> scenes;
    const std::string why = LoadScenes(scenes);
    if (!why.empty())
    {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state)
    {
        std::printf("Per pair of neighbouring shots: corners of the first that the truth places inside the "
                    "second, found again within %.0f px, their descriptors within the match distance; candidate "
                    "matches and those within %.0f px of the truth; the points the pair keeps after consensus "
                    "and those right.\n",
                    kFoundAgainWithin, kRightWithin);
        for (const Scene& scene : scenes)
            PrintStages(scene);
    }
}

BENCHMARK(ScenePointStages)->Unit(benchmark::kSecond)->Iterations(1);
}
