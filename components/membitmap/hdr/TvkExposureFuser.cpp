// The exposure fuser: its settings, the stages each of them marks dirty, and the run that
// rebuilds only those stages before it blends.
#include "TvkExposureFuser.h"

#include "TvkException.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRowTransform.h"
#include "TvkTranslation.h"

#include <cmath>

TvkExposureFuser::~TvkExposureFuser()
{
    // The planes hold their weights by raw pointer, so these are freed by hand; the synthetic
    // images go with the unique_ptrs in m_Generated.
    FreeImageBitmaps(false, true);
}

void TvkExposureFuser::AddImage(TvkMemBitmap* bitmap)
{
    // The check comes before the append, so a bitmap of another size leaves the list and the flags
    // as they were.
    if (!m_Sources.empty() &&
        (bitmap->GetWidth() != m_Sources[0]->GetWidth() || bitmap->GetHeight() != m_Sources[0]->GetHeight()))
        throw TvkException(TranslateText(wxString::FromUTF8("应该有相同的尺寸!")));
    m_Sources.push_back(bitmap);
    m_PyramidsDirty = true;
}

void TvkExposureFuser::ClearImages()
{
    // The blender's planes still point at the old sources until the next run replaces them.
    m_Sources.clear();
    m_PyramidsDirty = true;
}

void TvkExposureFuser::SetWellExposedMean(double mean)
{
    if (m_WellExposedMean == mean)
        return;
    m_WellExposedMean = mean;
    // The image pyramids do not depend on the mean, so the next run keeps them and redoes the
    // weights and the weight pyramids.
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

void TvkExposureFuser::SetProjectionParams(const TvkPyramidProjectionParams& params)
{
    if (m_ProjectionParams == params)
        return;
    m_ProjectionParams = params;
    // Run widens this flag to the weights and the extras, so setting it alone is enough.
    m_PyramidsDirty = true;
}

void TvkExposureFuser::SetLevelDataType(int dataType)
{
    if (m_LevelDataType == dataType)
        return;
    m_LevelDataType = dataType;
    m_PyramidsDirty = true;
}

void TvkExposureFuser::SetStorageHintA(bool hint)
{
    if (m_StorageHintA == hint)
        return;
    m_StorageHintA = hint;
    m_PyramidsDirty = true;
}

void TvkExposureFuser::SetStorageHintB(bool hint)
{
    if (m_StorageHintB == hint)
        return;
    m_StorageHintB = hint;
    m_PyramidsDirty = true;
}

void TvkExposureFuser::FreeImageBitmaps(bool first, bool second)
{
    if (first)
    {
        // Only the synthetic images are the fuser's; the planes of the sources keep theirs.
        for (std::size_t i = m_Sources.size(); i < m_Blender.planes.size(); ++i)
            m_Blender.planes[i]->image = nullptr;
        m_Generated.clear();
        // Planes without an image cannot get new weights: the next run makes them again.
        m_ExtrasDirty = true;
    }
    // The first argument stays false because no image is the blender's to delete: sources belong
    // to the caller, synthetic images to m_Generated.
    m_Blender.DeletePlaneBitmaps(false, second);
    // The blend needs every plane's weights.
    if (second)
        m_WeightsDirty = true;
}

void TvkExposureFuser::FindBrightestAndDarkest(int& brightest, int& darkest)
{
    brightest = darkest = -1;
    float brightestValue = 0, darkestValue = 0;
    for (std::size_t i = 0; i < m_Sources.size(); ++i)
    {
        // Run therefore calls this only after the pyramids of the source planes are built.
        if (i >= m_Blender.planes.size() || m_Blender.planes[i]->pyramid.Laplacians.empty())
            throw TvkException(TranslateText(wxString::FromUTF8("Pyramid 仍未构造!")));
        TvkMemBitmap residual = m_Blender.planes[i]->pyramid.Laplacians.back();
        const float value = residual.GetAverageValue();
        const int index = static_cast<int>(i);
        // The index test makes the first source the starting value whatever its average. Without
        // it, darkest would stay -1 when no average is below 0.
        if (brightest < 0 || value > brightestValue)
        {
            brightest = index;
            brightestValue = value;
        }
        if (darkest < 0 || value < darkestValue)
        {
            darkest = index;
            darkestValue = value;
        }
    }
}

void TvkExposureFuser::RemoveSyntheticPlanes()
{
    // Relies on source planes coming first: with 3 sources and 5 planes, the last two go. If
    // sources were added since the last run, some synthetic planes outlast this loop, but the
    // pyramids are then dirty too and MakeSourcePlanes clears the rest.
    while (m_Blender.planes.size() > m_Sources.size())
    {
        delete m_Blender.planes.back()->weights;
        m_Blender.planes.pop_back();
    }
    m_Generated.clear();
}

void TvkExposureFuser::AppendPlane(TvkMemBitmap* image)
{
    auto plane = std::make_unique<TvkBlendPlane>();
    plane->image = image;
    plane->params = m_ProjectionParams;
    m_Blender.planes.push_back(std::move(plane));
}

void TvkExposureFuser::MakeSourcePlanes()
{
    // Must precede Clear, while the planes still lead to their weights.
    FreeImageBitmaps(false, true);
    m_Blender.Clear();
    for (TvkMemBitmap* source : m_Sources)
        AppendPlane(source);
}

void TvkExposureFuser::MakeSyntheticPlanes(TvkMultiLevelProgress* progress)
{
    int brightest = -1, darkest = -1;
    FindBrightestAndDarkest(brightest, darkest);
    TvkProgressLevelScope level(progress, 0);
    const std::size_t count = m_ExtraExposures.size();
    for (std::size_t k = 0; k < count; ++k)
    {
        // StepTo gets the percentage at which the coming step ends: 25, 50, 75 and 100 for four
        // factors.
        level.StepTo((k + 1) * 100.0 / count);
        const float factor = m_ExtraExposures[k];
        TvkMemBitmap& source = *m_Sources[static_cast<std::size_t>(factor >= 1 ? brightest : darkest)];
        m_Generated.push_back(std::make_unique<TvkMemBitmap>());
        ApplyExposureCurve(progress, source, *m_Generated.back(), factor);
        // The plane only borrows the image. The bitmap stays at its address when m_Generated
        // grows, since the vector moves just the unique_ptrs.
        AppendPlane(m_Generated.back().get());
    }
}

void TvkExposureFuser::Run(TvkMultiLevelProgress* progress, TvkMemBitmap& destination)
{
    m_Blender.threadCount = m_ThreadCount;
    // Rebuilt planes start without weights, and the brightest or darkest source, from which the
    // extras are made, may have changed.
    if (m_PyramidsDirty)
        m_WeightsDirty = m_ExtrasDirty = true;
    // The flags change during the run, so these copies tell the later steps and the catch block
    // what was dirty at the start.
    const bool pyramidsAtStart = m_PyramidsDirty;
    const bool weightsAtStart = m_WeightsDirty;
    const bool extrasAtStart = m_ExtrasDirty;
    const bool synthetic = m_ExtrasDirty && !m_ExtraExposures.empty();

    const double b = m_WeightsDirty ? 2 : 0;
    const double c = (m_PyramidsDirty ? 4 : 0) + (m_WeightsDirty ? 4 : 0);
    const double e = synthetic ? 1 : 0;
    const double d = synthetic ? 4 : 0;
    // Relative costs of the stages, the final 2 being the blend. With everything dirty and extras
    // wanted, t is 2 + 8 + 2 + 4 + 2 = 18, so the weights end at about 11% and the pyramids at
    // 56%. With nothing dirty t is 2 and the blend takes the whole range.
    const double t = b + c + 2 * e + d + 2;
    const double end1 = 100 * b / t;
    const double end2 = end1 + 100 * c / t;
    const double end3 = end2 + 100 * e / t;
    const double end4 = end3 + 100 * e / t;
    const double end5 = end4 + 100 * d / t;
    const double end6 = end5 + 200 / t;

    const float mean = static_cast<float>(m_WellExposedMean);
    const float width = static_cast<float>(m_WellExposedWidth);
    TvkProgressLevelScope level(progress, 0);
    // A flag is cleared only once its whole stage is done, and a run that fails or is
    // cancelled marks again every stage it set out to rebuild: a half-built stage must never
    // look current to the next run.
    try
    {
        // Done first, so that the weights and pyramids below are not computed for synthetic planes
        // about to be replaced.
        if (m_ExtrasDirty)
            RemoveSyntheticPlanes();
        if (m_PyramidsDirty)
            MakeSourcePlanes();
        if (m_WeightsDirty)
        {
            level.StepTo(end1);
            m_Blender.ComputeWeights(progress, -1, -1, m_StorageHintA, m_StorageHintB, mean, width);
        }
        if (pyramidsAtStart || weightsAtStart)
        {
            level.StepTo(end2);
            // When only the weights changed, the image pyramids are reused and just the weight
            // pyramids follow.
            if (pyramidsAtStart)
                m_Blender.BuildPyramids(progress, -1, -1, m_LevelDataType, -1, m_StorageHintA, m_StorageHintB);
            else
                m_Blender.BuildWeightPyramids(progress, -1, -1, -1, m_StorageHintA, m_StorageHintB);
            m_PyramidsDirty = m_WeightsDirty = false;
        }
        // This stage must follow the source pyramids, because their residual levels decide which
        // sources the extras are made from.
        if (m_ExtrasDirty)
        {
            // Without extras to make, the removal above was all the work and the flag can be
            // cleared.
            if (synthetic && !m_Sources.empty())
            {
                // Synthetic planes are appended after the sources, so the source count is the
                // index of the first one; the finished source planes are left alone.
                const int first = static_cast<int>(m_Sources.size());
                level.StepTo(end3);
                MakeSyntheticPlanes(progress);
                level.StepTo(end4);
                m_Blender.ComputeWeights(progress, first, -1, m_StorageHintA, m_StorageHintB, mean, width);
                level.StepTo(end5);
                m_Blender.BuildPyramids(progress, first, -1, m_LevelDataType, -1, m_StorageHintA, m_StorageHintB);
            }
            m_ExtrasDirty = false;
        }
        level.StepTo(end6);
        if (m_Sources.empty())
        {
            destination.SetSize(0, 0);
            return;
        }
        destination.SetSize(m_Sources[0]->GetWidth(), m_Sources[0]->GetHeight());
        m_Blender.Blend(progress, destination, m_ProjectionParams, false, 1e-10f);
    }
    catch (...)
    {
        // Stages completed before the failure are marked as well. The old value is kept in the
        // condition because a flag may have been set during the run.
        m_PyramidsDirty = m_PyramidsDirty || pyramidsAtStart;
        m_WeightsDirty = m_WeightsDirty || weightsAtStart;
        m_ExtrasDirty = m_ExtrasDirty || extrasAtStart;
        throw;
    }
}

void ApplyExposureCurve(TvkMultiLevelProgress* progress, TvkMemBitmap& source, TvkMemBitmap& destination,
                        float factor)
{
    const float g = std::pow(factor, 0.45454544f);
    const bool knee = g < 1;
    // The line k * v + h meets g * v at 0.9 and reaches 1 at 1. For factor 0.25, g is about 0.533,
    // k about 5.21 and h about -4.21: 0.9 gives about 0.48 on both branches, and 1 stays 1.
    const float k = (1 - 0.9f * g) / (1 - 0.9f);
    const float h = 1 - k;
    const TvkPixelFormat format = source.GetPixelFormat();
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    destination.SetSizeAndFormat(width, height, format, false);
    const TvkPixelDataType type = format.DataType();
    const int channels = format.NumChannels();
    // Alpha is taken to be the last channel, so the colour test below leaves it out of the curve.
    const int colours = format.HasAlpha() ? channels - 1 : channels;
    TransformRows(progress, source, destination, [&](const std::uint8_t* in, std::uint8_t* out) {
        for (int x = 0; x < width; ++x, in += format.BytesPerPixel(), out += format.BytesPerPixel())
            for (int c = 0; c < channels; ++c)
            {
                float v = NormalisedSample(in, type, c);
                if (c < colours)
                    v = knee && v >= 0.9f ? k * v + h : g * v;
                StoreNormalisedSample(out, type, c, ClampToUnit(v));
            }
    });
}
