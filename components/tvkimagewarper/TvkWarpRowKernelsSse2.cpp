// The SSE2 form's warp row members over the SSE2 samplers.
#include "TvkWarpRowMembers.h"

warprow::FormTable warprow::BuiltInSse2Form()
{
    return BuildForm<Sse2Form, TableSampling<TvkSamplerRoute::Sse2>>();
}
