// The exposure fuser's parameters and the stages each of them marks dirty.
#include "TvkExposureFuser.h"

void TvkExposureFuser::SetWellExposedMean(double mean)
{
    if (m_WellExposedMean == mean)
        return;
    m_WellExposedMean = mean;
    m_WeightsDirty = true;
}

void TvkExposureFuser::SetWellExposedWidth(double width)
{
    if (m_WellExposedWidth == width)
        return;
    m_WellExposedWidth = width;
    m_WeightsDirty = true;
}

void TvkExposureFuser::SetHighlightParameter(double parameter)
{
    // No stage is rebuilt for it.
    m_HighlightParameter = parameter;
}

void TvkExposureFuser::SetExtraExposures(const std::vector<float>& factors)
{
    // Element by element as floats: a NaN factor always counts as a change.
    if (m_ExtraExposures == factors)
        return;
    m_ExtraExposures = factors;
    m_ExtrasDirty = true;
}
