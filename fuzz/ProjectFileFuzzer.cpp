// Drives the project-file reader with arbitrary texts of kinds 0, 1, 2 and 4: the first
// byte chooses the kind and the target, the rest is the text.
#include "FakeImageProbe.h"
#include "ProjectFileRoundTrip.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// Three images and two points, so that the reader works on a private copy.
void AddContent(TorxProject& project)
{
    for (int i = 0; i < 3; ++i)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::Format("/fuzz/%d.jpg", i));
        image.width = 400;
        image.height = 300;
        image.yaw = 20.0 * i;
    }
    for (int i = 0; i < 2; ++i)
    {
        TorxControlPoint point;
        point.image1 = i;
        point.image2 = i + 1;
        project.AddControlPoint(&point);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InstallFakeImageProbe();
    if (size == 0)
        return 0;
    static const int kKinds[] = {kStitcherScript, kOptimizerScript, kProjectFile, kMorphOptimizerScript};
    const int kind = kKinds[data[0] % 4];
    const bool withContent = (data[0] & 4) != 0;
    const bool checkHeader = (data[0] & 8) != 0;
    const bool orientationOnly = (data[0] & 16) != 0;
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data + 1), size - 1);

    TorxProject project(false);
    if (withContent)
        AddContent(project);
    wxString before;
    Written(project, before);
    try
    {
        ReadProjectFile(text, kind, project, checkHeader, orientationOnly, FuzzProjectPath());
    }
    catch (const TvkException&)
    {
        // All or nothing: a project with content keeps what it held.
        wxString after;
        if (withContent && (!Written(project, after) || after != before))
            std::abort();
        return 0;
    }
    // What was read is written so that it reads back to the same text. The scripts carry
    // less than a project file, so their first project file is only the starting point.
    wxString first;
    if (!Written(project, first))
        return 0;
    if (kind != kProjectFile)
    {
        TorxProject normalised(false);
        ReadProjectFile(first, kProjectFile, normalised, true, false, FuzzProjectPath());
        if (!Written(normalised, first))
            std::abort();
    }
    TorxProject again(false);
    ReadProjectFile(first, kProjectFile, again, true, false, FuzzProjectPath());
    wxString second;
    if (!Written(again, second) || second != first)
        std::abort();
    return 0;
}
