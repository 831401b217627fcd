// The rowA example's shots, their project and its project file.
#include "RowAExample.h"

#include "TbqTextFiles.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TvkEmorBasis.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace rowa
{
namespace
{
[[noreturn]] void ThrowBadTruth(const wxString& truthFile, size_t lineNumber = 0)
{
    wxString where = truthFile;
    if (lineNumber > 0)
        where << ":" << lineNumber;
    throw TvkException(TranslateText(wxString::FromUTF8("无效的文件格式")) + ": " + where);
}

// Under a camera response that is a power law, a change of exposure multiplies the stored
// values, as the truth's factors do; of the powers, the five EMoR basis curves follow this one
// most closely (within 0.002 and rising everywhere; sRGB's 2.2 only within 0.005 and falling
// near both ends).
constexpr double kResponsePower = 1.25;

// The camera curve of that power law: the basis curves are orthonormal over their samples, so
// each coefficient is the power law's projection onto its curve; rounded as the default
// coefficients are, so that the project file reads the same on every library.
std::vector<double> PowerLawCameraCurve()
{
    std::vector<double> coefficients(5);
    for (size_t j = 0; j < coefficients.size(); ++j)
    {
        double sum = 0;
        for (int i = 0; i < kEmorSampleCount; ++i)
        {
            const double x = static_cast<double>(i) / (kEmorSampleCount - 1);
            sum += (std::pow(x, kResponsePower) - kEmorInverseBasis[0][i]) * kEmorInverseBasis[j + 1][i];
        }
        coefficients[j] = std::round(sum * 1e6) / 1e6;
    }
    return coefficients;
}
}

std::vector<Shot> ReadTruth(const wxString& truthFile)
{
    std::vector<Shot> shots;
    std::istringstream truth(ReadTextFile(truthFile, wxConvUTF8).utf8_string());
    std::string line;
    for (size_t lineNumber = 1; std::getline(truth, line); ++lineNumber)
    {
        // Only shots are described by key=value words; the reference rendering's line is prose.
        if (line.find('=') == std::string::npos)
            continue;
        // A shot line that does not parse whole (cut short, a value that is no number, more
        // words) would drop or distort a shot of a project that still stitches.
        Shot shot;
        int end = -1;
        const bool parsed =
            std::sscanf(line.c_str(), "%*s yaw=%lf pitch=%lf roll=%lf hfov=%lf exposure_factor=%lf %n", &shot.yaw,
                        &shot.pitch, &shot.roll, &shot.hfov, &shot.exposure, &end) == 5 &&
            end == static_cast<int>(line.size());
        if (!parsed || !std::isfinite(shot.yaw) || !std::isfinite(shot.pitch) || !std::isfinite(shot.roll) ||
            !(shot.hfov > 0 && shot.hfov < 180) || !(shot.exposure > 0 && std::isfinite(shot.exposure)))
            ThrowBadTruth(truthFile, lineNumber);
        shot.file = line.substr(0, line.find_first_of(" \t"));
        if (shot.file.find('=') != std::string::npos)
            ThrowBadTruth(truthFile, lineNumber);
        shots.push_back(shot);
    }
    return shots;
}

void AddShots(TorxProject& project, const std::vector<Shot>& shots, const std::string& folder, int width, int height)
{
    for (const Shot& shot : shots)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::FromUTF8(folder + shot.file));
        image.width = width;
        image.height = height;
    }
    if (shots.empty())
        return;
    project.lens.hfov = shots[0].hfov;
    project.SyncLinkedImageValues();
}

void SetTrueOrientations(TorxProject& project, const std::vector<Shot>& shots)
{
    for (size_t i = 0; i < shots.size() && i < project.images.size(); ++i)
    {
        TorxImage& image = *project.images[i];
        image.yaw = shots[i].yaw;
        image.pitch = shots[i].pitch;
        image.roll = shots[i].roll;
    }
}

void SetShotResponse(TorxProject& project)
{
    project.cameraCurveParams = PowerLawCameraCurve();
}

void SetTrueExposures(TorxProject& project, const std::vector<Shot>& shots)
{
    SetShotResponse(project);
    // Stored values times factor are linear values times factor^power; the stitcher multiplies
    // the linear values by 2^correction.
    for (size_t i = 0; i < shots.size() && i < project.images.size(); ++i)
        project.images[i]->exposureParams[3] = kResponsePower * std::log2(1 / shots[i].exposure);
}

void SetReferencePanorama(TorxProject& project, int width)
{
    project.outputSettings.projection = 2;
    project.outputSettings.hfov = 100;
    project.outputWidth = width;
    project.outputHeight = width / 2;
    project.UpdateVfovFromHfov();
    project.stitcher = kOwnStitcher;
    project.blender = 0;
}

namespace
{
// The truth's shots in the reference's panorama, written by the own stitcher as JPEG.
void MakeShotsProject(const wxString& truthFolder, TorxProject& project, std::vector<Shot>& shots)
{
    shots = ReadTruth(truthFolder + "truth.txt");
    if (shots.empty())
        ThrowBadTruth(truthFolder + "truth.txt");
    // The shots share one lens in the project; another field of view would be lost.
    for (const Shot& shot : shots)
        if (shot.hfov != shots[0].hfov)
            ThrowBadTruth(truthFolder + "truth.txt");
    AddShots(project, shots, truthFolder.utf8_string());
    SetReferencePanorama(project, 2400);
    project.outputSettings.outputFileType = kOwnTypeJpeg;
    project.defaults.batchStitch = true;
}
}

wxString MakeRowAProjectFile(const wxString& truthFolder)
{
    TorxProject project(false);
    std::vector<Shot> shots;
    MakeShotsProject(truthFolder, project, shots);
    SetTrueOrientations(project, shots);
    SetTrueExposures(project, shots);
    // Relative to the project file, so that the committed file stitches in every clone.
    project.outputSettings.outputFile = "rowA-panorama.jpg";
    // The truth's orientations are stitched as they are.
    project.defaults.batchAlign = false;
    return WriteProjectFile(project, kProjectFile, truthFolder + "rowA.orp");
}

wxString MakeRowAUnalignedProjectFile(const wxString& truthFolder)
{
    TorxProject project(false);
    std::vector<Shot> shots;
    MakeShotsProject(truthFolder, project, shots);
    project.outputSettings.outputFile = "rowA-unaligned-panorama.jpg";
    TorxProjectDefaults& align = project.defaults;
    align.batchAlign = true;
    align.generateControlPoints = align.optimize = align.optimizePrealign = align.straighten = true;
    align.fit = align.chooseProjection = align.setOptimumSize = align.optimizeExposure = false;
    return WriteProjectFile(project, kProjectFile, truthFolder + "rowA-unaligned.orp");
}
}
