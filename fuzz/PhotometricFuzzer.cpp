// Drives the photometric optimizer's exchange with the project on arbitrary project files:
// the reader, then the start values taken from the project and the results written back.
// Only normal ends and TvkException are allowed; a refused write leaves the project as it was.
#include "FakeImageProbe.h"
#include "ProjectFileRoundTrip.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TorxSourceBitmapQuery.h"
#include "TvkException.h"
#include "TvkPhotometricOptimizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// No source is in memory: the exchange never reads pixels.
class NoSources : public TorxSourceBitmapQuery
{
public:
    TvkMemBitmap GetSourceBitmap(int) override { return TvkMemBitmap(); }
};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InstallFakeImageProbe();
    if (size == 0)
        return 0;
    const bool fromMetadataOnly = (data[0] & 1) != 0;
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data + 1), size - 1);
    TorxProject project(false);
    try
    {
        ReadProjectFile(text, kProjectFile, project, true, false, FuzzProjectPath());
    }
    catch (const TvkException&)
    {
        return 0;
    }
    NoSources sources;
    TvkPhotometricOptimizer optimizer(&project, &sources);
    try
    {
        optimizer.CollectPhotometricImages(fromMetadataOnly);
    }
    catch (const TvkException&)
    {
        return 0;
    }
    wxString before;
    const bool written = Written(project, before);
    try
    {
        optimizer.WritePhotometricResults();
    }
    catch (const TvkException&)
    {
        wxString after;
        if (written && (!Written(project, after) || after != before))
            std::abort();
    }
    return 0;
}
