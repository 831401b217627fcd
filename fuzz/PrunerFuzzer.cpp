// Drives the control-point pruner with projects read from arbitrary project files: NaN,
// infinite and huge values, odd links and line points must end normally or in a
// TvkException, and the reported indexes must name normal points of the project.
#include "FakeImageProbe.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkControlPointPruner.h"
#include "TvkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
const wxString kProjectPath = "/fuzz/project.orp";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InstallFakeImageProbe();
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    TorxProject project(false);
    try
    {
        ReadProjectFile(text, kProjectFile, project, true, false, kProjectPath);
        TvkControlPointPruner pruner(project);
        pruner.m_Passes = 2;
        pruner.Run(nullptr);
        std::vector<std::int32_t> removed;
        pruner.GetRemovedControlPoints(removed);
        std::int32_t previous = -1;
        for (const std::int32_t index : removed)
        {
            if (index <= previous || index >= static_cast<std::int32_t>(project.controlPoints.size()) ||
                project.controlPoints[index]->type != 0)
                std::abort();
            previous = index;
        }
    }
    catch (const TvkException&)
    {
    }
    return 0;
}
