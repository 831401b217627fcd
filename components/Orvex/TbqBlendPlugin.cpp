// The outside blenders, Enblend and Seamweave: their record, version probe and runner.
#include "TbqBlendPlugin.h"

#include "TvkException.h"

// Any kind other than kBlendPluginSeamweave yields the Enblend entry, so an unknown kind is not
// reported. The flag has no influence.
wxString TbqBlendPlugin::CheckApplication(int kind, bool) const
{
    return kind == kBlendPluginSeamweave ? seamweaveApp : enblendApp;
}

std::uint64_t TbqBlendPlugin::GetSeamweaveVersion(const wxString&)
{
    return 0;
}

// Throws before touching any argument, so no output file appears and callers must be ready for the
// exception.
void TbqBlendPlugin::Run(const std::vector<wxString>&, const wxString&, int, bool, const std::vector<TvkRect>&, bool,
                         bool) const
{
    throw TvkException("The outside blender is not available yet");
}

void TbqBlendPlugin::BlendLayers(const std::vector<TvkMemBitmap*>&, TvkMemBitmap*, int, bool,
                                 const std::vector<TvkRect>&, int, int) const
{
    throw TvkException("The outside blender is not available yet");
}
