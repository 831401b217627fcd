// Drives the optimiser and the leveller with projects read from arbitrary project files:
// NaN, infinite and huge values and odd links must end normally or in a TvkException.
// The first byte chooses allowLines, the rest is the text.
#include "FakeImageProbe.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkException.h"
#include "TvkPanoramaLeveler.h"
#include "TvkPositionOptimizer.h"

#include <cstddef>
#include <cstdint>

namespace
{
const wxString kProjectPath = "/fuzz/project.orp";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InstallFakeImageProbe();
    if (size == 0)
        return 0;
    const bool allowLines = (data[0] & 1) != 0;
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data + 1), size - 1);
    TorxProject project(false);
    try
    {
        ReadProjectFile(text, kProjectFile, project, true, false, kProjectPath);
        TvkPositionOptimizer optimizer;
        optimizer.m_MaxIterations = 5;
        optimizer.m_NumThreads = 1;
        optimizer.m_Model.SetupFromProject(project, allowLines);
        optimizer.Optimize();
        optimizer.IsResultPlausible();
        optimizer.m_Model.ApplyToProject(project, allowLines);

        TvkPanoramaLeveler leveler;
        leveler.SetupFromProject(project, false);
        if (leveler.FindPlausibleLevel())
            leveler.ApplyToProject(project);
    }
    catch (const TvkException&)
    {
    }
    return 0;
}
