// The plain form's warp row members over the plain samplers.
#include "TvkWarpRowMembers.h"

warprow::FormTable warprow::BuiltInPlainForm()
{
    return BuildForm<PlainForm, TableSampling<TvkSamplerRoute::Plain>>();
}
