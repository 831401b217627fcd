/*
 * Turns the blended planes and layers of a stitch into its final results and saves them.
 * MergeFuseAndToneMap merges the exposure groups' planes into one HDR bitmap when a file or the
 * tone mapper needs it, then fuses or tone maps into ldrResult. WriteOutputFiles then walks the
 * project's output list and puts each bitmap either into a file of its own or, as a layer, into
 * one of two documents saved at the end. Both stages share one TbqStitchOutputData, change its
 * bitmaps in place and empty those that neither the flags nor the caller keep, so the merge has to
 * run before the writing.
 */
#include "TbqStitchOutputStages.h"

#include "TbqStitchPlan.h"
#include "TbqStitcherSettings.h"
#include "TorxFusionProjection.h"
#include "TorxLensFormulas.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectionTable.h"
#include "TvkException.h"
#include "TvkExposureFuser.h"
#include "TvkGammaTable.h"
#include "TvkHDRMerger.h"
#include "TvkMultiLevelProgress.h"
#include "TvkOpenEXRFiles.h"
#include "TvkPSDWriter.h"
#include "TvkProfiler.h"
#include "TvkProgressLoan.h"
#include "TvkQTVRConverter.h"
#include "TvkToneMapper.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>

namespace
{
// The file formats of both output classes.
enum class OutputFormat
{
    Jpeg,
    Tiff,
    Psd,
    Psb,
    Movie,
    OpenExr,
    Radiance,
};

// A type code without a case of its own is written as JPEG, so a new file type needs a case here
// as well as in WriteSeparateFile.
OutputFormat LdrFormat(int ownType)
{
    switch (ownType)
    {
    case kOwnTypeTiff:
        return OutputFormat::Tiff;
    case kOwnTypePsd:
        return OutputFormat::Psd;
    case kOwnTypePsb:
        return OutputFormat::Psb;
    case kOwnTypeMov:
        return OutputFormat::Movie;
    default:
        return OutputFormat::Jpeg;
    }
}

// Falls back to OpenEXR for a code without a case, where the LDR counterpart falls back to JPEG.
OutputFormat HdrFormat(int hdrType)
{
    switch (hdrType)
    {
    case kHdrFormatTiff:
        return OutputFormat::Tiff;
    case kHdrFormatPsd:
        return OutputFormat::Psd;
    case kHdrFormatPsb:
        return OutputFormat::Psb;
    case kHdrFormatRadiance:
        return OutputFormat::Radiance;
    default:
        return OutputFormat::OpenExr;
    }
}

// The result is null when the caller gave no settings, so code here that calls a progress method
// directly tests the pointer first.
TvkMultiLevelProgress* ProgressOf(const TbqStitchOutputData& data)
{
    return data.settings ? data.settings->progress : nullptr;
}

// Called before a stage's work begins: end is the position the stage's share of the progress runs
// up to, for example 100 for saving, the last stage. The text is the UTF-8 source string that the
// translation is looked up by.
void BeginStage(TvkMultiLevelProgress* progress, double end, const char* text)
{
    if (!progress)
        return;
    progress->SetText(TranslateText(wxString::FromUTF8(text)));
    progress->StepTo(end);
}

// Drops the pixels of every bitmap of the list; another handle sharing them keeps them.
void Drop(std::vector<TvkMemBitmap>& bitmaps)
{
    // The list keeps its length, so indexing it by group stays valid after the pixels are gone.
    for (TvkMemBitmap& bitmap : bitmaps)
        bitmap = TvkMemBitmap();
}

// Fills hdrResult from the planes of all groups, each entered with its own exposure factor.
// hdrPlanes and groupExposureValues need an entry for each group.
void MergeToHdr(TbqStitchOutputData& data, TvkMultiLevelProgress* progress)
{
    TorxProject& project = *data.project;
    BeginStage(progress, data.mergeProgressEnd, "合并到 HDR...");
    // The merger is handed only the raw pointer, so this local has to hold the curve until Merge
    // has returned.
    TorxCurvePtr response = project.GetResponseCurve();
    TvkHDRMerger merger(response.Get(), false);
    // The exposure terms add up in stops and become a linear factor: a group value of 1, a
    // radianceEv of 1.5 and a white balance term of -0.5 give 2 stops, hence a factor of 4.
    for (std::size_t g = 0; g < data.groups.size(); ++g)
        merger.AddBitmap(&data.hdrPlanes[g],
                         std::exp2(data.groupExposureValues[g] + data.radianceEv + project.wbExposure[2]));
    merger.Merge(progress, data.hdrResult);
}

// Blends the LDR planes straight into ldrResult without going through HDR data, so it needs
// ldrPlanes to be still filled but no earlier MergeToHdr.
void Fuse(TbqStitchOutputData& data, TvkMultiLevelProgress* progress)
{
    TorxProject& project = *data.project;
    BeginStage(progress, data.toneMapProgressEnd, "曝光融合...");
    TvkExposureFuser fuser;
    // The fuser is given the addresses of the planes, so the list must not be resized or dropped
    // before Run returns.
    for (TvkMemBitmap& plane : data.ldrPlanes)
        fuser.AddImage(&plane);
    BuildFusionParams(project.hdrSettings.fuseSettings, fuser);
    fuser.SetProjectionParams(FusionProjectionParams(project.outputSettings, project.outputWidth));
    fuser.SetStorageHintA(true);
    fuser.SetStorageHintB(data.settings && data.settings->secondNewBitmapFlag);
    fuser.SetLevelDataType(data.ldrBitDepth);
    fuser.m_ThreadCount = data.settings ? data.settings->threadCount : -1;
    fuser.Run(progress, data.ldrResult);
}

// Reads hdrResult, so MergeToHdr must have filled it and it must still be linear: the 16-bit
// encoding comes later.
void ToneMap(TbqStitchOutputData& data, TvkMultiLevelProgress* progress)
{
    TorxProject& project = *data.project;
    BeginStage(progress, data.toneMapProgressEnd, "色调映射...");
    TvkToneMapper mapper;
    mapper.SetSourceBitmap(&data.hdrResult, false, 1.0);
    // Works on a copy, because the two fields set next come from the output settings and must not
    // change the project's own tone mapping settings.
    TorxToneMapSettings settings = project.hdrSettings.toneMapSettings;
    // The margin lets a field of view that rounding left just under 360 degrees pass as a full
    // circle: 359.95 does, 359.5 does not.
    settings.fullCircle = project.outputSettings.hfov > 359.9;
    settings.projection = project.outputSettings.projection;
    BuildToneMapperParams(settings, mapper, data.hdrResult.GetWidth(), data.hdrResult.GetHeight());
    mapper.m_Progress = progress;
    mapper.SetOutputGamma(kDisplayGamma);
    mapper.Process(data.ldrResult);
}

// HDR data written at 16 bits is scaled so that the brightest group's white is 1 and
// gamma-encoded; the format itself changes when the file is written.
void EncodeHdrFor16Bit(TbqStitchOutputData& data, TvkMultiLevelProgress* progress)
{
    // Gathers just the bitmaps that the flags send to a file, since the encoding overwrites them
    // in place and costs a pass over each.
    std::vector<TvkMemBitmap*> bitmaps;
    if (data.flags.hdrLayers)
        for (TvkMemBitmap& layer : data.hdrLayers)
            bitmaps.push_back(&layer);
    if (data.flags.hdrBlendPlanes)
        for (TvkMemBitmap& plane : data.hdrPlanes)
            bitmaps.push_back(&plane);
    // A result the caller takes is not written here and stays linear for it.
    if (data.flags.hdrBlended && !data.hdrResultTaken)
        bitmaps.push_back(&data.hdrResult);
    if (bitmaps.empty())
        return;
    BeginStage(progress, data.conversionProgressEnd, "转换 HDR 到 16 bit...");
    const TvkGammaTable table(1.0 / 2.2, 500);
    // Stays 0 when there are no groups, since max_element on an empty list has nothing to point
    // at.
    double largestEv = 0.0;
    if (!data.groupExposureValues.empty())
        largestEv = *std::max_element(data.groupExposureValues.begin(), data.groupExposureValues.end());
    largestEv += data.radianceEv;
    // With group values -2, 0 and 2 and a radianceEv of 1, largestEv is 3 and every bitmap is
    // scaled by 1/8. One common scale keeps the brightness relation between the groups.
    const float scale = static_cast<float>(1.0 / std::exp2(largestEv));
    TvkProgressLevelScope level(progress, static_cast<int>(bitmaps.size()));
    for (std::size_t i = 0; i < bitmaps.size(); ++i)
    {
        level.StepToItem(static_cast<int>(i));
        TvkProgressLoan loan(*bitmaps[i], progress);
        bitmaps[i]->ApplyCurve(*bitmaps[i], &table, scale, false, false);
    }
}
}

// Decides which of the merge, fusion, tone mapping and 16-bit steps run, and frees each input
// after the last step that reads it. Without hdrEnabled it changes nothing.
void MergeFuseAndToneMap(TbqStitchOutputData& data)
{
    TvkProfilerScope section("HDR stuff (convert, fuse, tonemap)", __FILE__, __LINE__);
    TvkMultiLevelProgress* progress = ProgressOf(data);
    const TorxStitchOutputFlags& flags = data.flags;
    // This flag and the next exclude each other, and both are false when no tone-mapped output is
    // asked for.
    const bool fusion = data.hdrEnabled && flags.toneMapped && flags.hdrMethod == kFusion;
    const bool toneMapping = data.hdrEnabled && flags.toneMapped && flags.hdrMethod != kFusion;
    // Tone mapping needs the merged bitmap even when no HDR file is wanted. Fusion alone does not,
    // and then the merge is skipped.
    if (data.hdrEnabled && (flags.hdrBlended || toneMapping))
    {
        MergeToHdr(data, progress);
        // The LDR planes can go this early only when fusion will not read them below; dropping
        // them before the tone mapping lowers the peak memory use.
        if (!flags.ldrBlendPlanes && !fusion && !data.planesTaken)
            Drop(data.ldrPlanes);
        if (!flags.hdrBlendPlanes)
            Drop(data.hdrPlanes);
    }
    if (fusion || toneMapping)
    {
        // Set ahead of either route, so that both deliver four channels at the LDR output depth.
        data.ldrResult.SetPixelFormat(4, static_cast<TvkPixelDataType>(data.ldrBitDepth));
        if (fusion)
            Fuse(data, progress);
        else
            ToneMap(data, progress);
        // A caller that takes the planes or the HDR result keeps them whatever the files ask for.
        if (!flags.ldrBlendPlanes && !data.planesTaken)
            Drop(data.ldrPlanes);
        // Here the HDR result was only the input of the tone mapper, or was never filled, and
        // nothing later reads it.
        if (!flags.hdrBlended && !data.hdrResultTaken)
            data.hdrResult = TvkMemBitmap();
    }
    // Has to stay the last step: it gamma-encodes in place the same hdrResult and hdrPlanes that
    // the merge and the tone mapper read as linear data.
    if (data.hdrEnabled && data.hdrBitDepth == 1)
        EncodeHdrFor16Bit(data, progress);
}

// Condenses the metadata of the given project images into one record: camera values survive only
// when all images agree, the capture time is the earliest one, and the GPS position is a running
// mean. images holds project indexes; an empty list leaves the agreed values at -1 and the GPS
// flags false.
void BuildOutputExifData(TorxProject& project, TvkExifSaveInfo& exif, const std::vector<int>& images)
{
    exif.Reset();
    // The value every image agrees on, else the reset value.
    auto common = [&](auto field, auto unset) {
        // Declared with the type of unset, because both kinds of return in this lambda must deduce
        // the same type.
        decltype(unset) value = unset;
        for (std::size_t i = 0; i < images.size(); ++i)
        {
            const auto v = field(project.images[images[i]]->metadata);
            if (i == 0)
                value = v;
            else if (v != value)
                return unset;
        }
        return value;
    };
    // A common value of 0 carries no information for these fields and becomes -1, the unset value;
    // NaN fails the comparison and ends there too. The colour space and interoperability values
    // bypass this, so a 0 in them is kept.
    auto positive = [](double v) { return v > 0 ? v : -1.0; };
    exif.exposureTime = positive(common([](const TorxImageMetadata& m) { return m.exposureTime; }, -1.0));
    exif.fNumber = positive(common([](const TorxImageMetadata& m) { return m.aperture; }, -1.0));
    exif.iso = positive(common([](const TorxImageMetadata& m) { return m.iso; }, -1.0));
    exif.colorSpace = common([](const TorxImageMetadata& m) { return m.colorSpace; }, std::int32_t{-1});
    exif.interoperability = common([](const TorxImageMetadata& m) { return m.interoperability; }, std::int32_t{-1});

    // Counted separately, since an image may carry one coordinate without the others and each mean
    // must be divided by its own count.
    int longitudes = 0;
    int latitudes = 0;
    int altitudes = 0;
    for (int index : images)
    {
        const TorxImageMetadata& m = project.images[index]->metadata;
        // -1 alone means no date: dates before 1970 are negative too.
        if (m.captureTime != -1 && (exif.captureTime == -1 || m.captureTime < exif.captureTime))
            exif.captureTime = m.captureTime;
        // Angles are averaged on the circle: each one is brought within 180 degrees of the
        // running mean first, so 179 and -179 average to 180, not 0. The remainder does it in
        // one step however many turns a stored value is wound round.
        auto addAngle = [](double& mean, int& count, double angle) {
            angle = std::remainder(angle, 360.0);
            // With a mean of 179 and an angle of -179 the difference is -358, its remainder 2 and
            // the angle becomes 181, so the mean moves to 180.
            if (count > 0)
                angle = mean + std::remainder(angle - mean, 360.0);
            // The first angle is divided by a count of 1 and so replaces whatever the mean held
            // before.
            mean += (angle - mean) / ++count;
        };
        // A NaN or infinite angle would turn the running mean into NaN, and no later image could
        // bring it back.
        if (m.gpsLongitudeValid && std::isfinite(m.gpsLongitude))
            addAngle(exif.longitude, longitudes, m.gpsLongitude);
        if (m.gpsLatitudeValid && std::isfinite(m.gpsLatitude))
            addAngle(exif.latitude, latitudes, m.gpsLatitude);
        if (m.gpsAltitudeValid)
            exif.altitude += (m.gpsAltitude - exif.altitude) / ++altitudes;
    }
    // The mean can leave the half-circle range while it runs: 179 and -177 average to 181, which
    // becomes -179 here. The meridian at -180 is written as 180, so it has a single form.
    for (double* angle : {&exif.longitude, &exif.latitude})
        *angle = std::remainder(*angle, 360.0) == -180.0 ? 180.0 : std::remainder(*angle, 360.0);
    exif.digitizedTime = exif.captureTime;
    exif.longitudeValid = longitudes > 0;
    exif.latitudeValid = latitudes > 0;
    exif.altitudeValid = altitudes > 0;
}

namespace
{
// What one output writes: its bitmap, the layer mask mode, where it lies in the panorama and
// the project images it shows.
struct OutputItem
{
    // Points into the output data and owns nothing; WriteOne empties the stage's own bitmap
    // through it.
    TvkMemBitmap* bitmap = nullptr;
    int maskMode = 1;
    TvkRect place;
    // Project indexes, as BuildOutputExifData expects, not positions in stitchedImages.
    std::vector<int> images;
};

// Writes all outputs of one stitch. LDR and HDR outputs choose independently between separate
// files and a layered document, and a document only collects pointers to its layers until Run
// saves it, so those bitmaps must stay alive and in place until then.
class OutputWriter
{
public:
    explicit OutputWriter(TbqStitchOutputData& data);
    void Run();

private:
    void ConfigureDocument(TvkPSDWriter& writer, bool hdr) const;
    OutputItem Describe(int kind, int index) const;
    int GroupOfImage(int position) const;
    double ExposureValue(int kind, int index) const;
    void WriteOne(int kind, int index, TvkMultiLevelProgress* progress);
    void WriteSeparateFile(const wxString& name, OutputItem& item, bool hdr, TvkMultiLevelProgress* progress);
    void AddToDocument(TvkPSDWriter& writer, OutputItem& item, const wxString& caption);
    void SaveDocument(TvkPSDWriter& writer, int kind, TvkMultiLevelProgress* progress);
    bool CallerTakes(const TvkMemBitmap& bitmap) const;

    TbqStitchOutputData& m_Data;
    TorxProject& m_Project;
    // The size members must stay declared before the two documents: members are initialised in
    // declaration order and the documents are built from them.
    int m_Width;
    int m_Height;
    bool m_LdrLayered;
    bool m_HdrLayered;
    TvkPSDWriter m_LdrDocument;
    TvkPSDWriter m_HdrDocument;
    // The bitmaps given to the documents: one that shares its pixels with one already given,
    // or with one the caller takes, is copied, since a document empties each layer once written.
    std::vector<TvkMemBitmap*> m_DocumentBitmaps;
    // Held by pointer so that a copy keeps its address when the list grows; the document and
    // m_DocumentBitmaps both refer to it by that address.
    std::vector<std::unique_ptr<TvkMemBitmap>> m_DocumentCopies;
};

// Both documents are built whatever the settings say, but only one that will be used is
// configured. An unused one gets no layers, and Run then leaves it unsaved.
OutputWriter::OutputWriter(TbqStitchOutputData& data)
    : m_Data(data), m_Project(*data.project), m_Width(data.project->outputWidth),
      m_Height(data.project->outputHeight), m_LdrLayered(!data.project->WritesSeparateFiles(false)),
      m_HdrLayered(!data.project->WritesSeparateFiles(true)),
      m_LdrDocument(m_Width, m_Height, data.project->outputSettings.outputFileType == kOwnTypePsb ? 1 : 0),
      m_HdrDocument(m_Width, m_Height, data.project->hdrSettings.fileFormat == kHdrFormatPsb ? 1 : 0)
{
    if (m_LdrLayered)
        ConfigureDocument(m_LdrDocument, false);
    if (m_HdrLayered)
        ConfigureDocument(m_HdrDocument, true);
}

// Also sets up the flat single-image PSD and PSB files of WriteSeparateFile, so a setting added
// here reaches both kinds of document.
void OutputWriter::ConfigureDocument(TvkPSDWriter& writer, bool hdr) const
{
    writer.m_Depth = static_cast<std::uint32_t>(hdr ? m_Data.hdrBitDepth : m_Data.ldrBitDepth);
    writer.m_Compression = static_cast<std::uint32_t>(hdr ? m_Project.hdrSettings.psdParams.compression
                                                          : m_Project.outputSettings.psdParams.compression);
    writer.m_ICCProfile = m_Data.outputProfile;
    writer.m_Resolution = m_Project.resolution;
}

// position counts within stitchedImages, as the entries of groups do; it is not a project index.
int OutputWriter::GroupOfImage(int position) const
{
    for (std::size_t g = 0; g < m_Data.groups.size(); ++g)
        if (std::find(m_Data.groups[g].begin(), m_Data.groups[g].end(), position) != m_Data.groups[g].end())
            return static_cast<int>(g);
    // An image in no group is named as the first group's.
    return 0;
}

// Gives the exposure value used in naming an output. index means a group for the plane kinds and a
// stitched image for the layer kinds; all other kinds, and a group without a value, give 0.
double OutputWriter::ExposureValue(int kind, int index) const
{
    int group = -1;
    if (kind == orxokBlendPlanes || kind == orxokHdrBlendPlanes)
        group = index;
    else if (kind == orxokLayers || kind == orxokHdrLayers)
        group = GroupOfImage(index);
    if (group < 0 || group >= static_cast<int>(m_Data.groupExposureValues.size()))
        return 0.0;
    return m_Data.groupExposureValues[group];
}

// Maps an output kind and index to the bitmap to write. Unless a case says otherwise, the item
// covers the whole panorama and shows every stitched image.
OutputItem OutputWriter::Describe(int kind, int index) const
{
    TbqStitchOutputData& d = m_Data;
    const TorxStitchOutputFlags& f = d.flags;
    const bool toneMapped = d.hdrEnabled && f.toneMapped;
    OutputItem item;
    item.place = TvkRect{0, 0, m_Width, m_Height};
    item.images = d.stitchedImages;
    auto groupImages = [&](int group) {
        std::vector<int> images;
        // Groups store positions, which are translated to project indexes here: with stitched
        // images 2, 5 and 7, a group of positions 0 and 2 yields images 2 and 7.
        for (int position : d.groups[group])
            images.push_back(d.stitchedImages[position]);
        return images;
    };
    switch (kind)
    {
    case orxokToneMapped:
        item.bitmap = &d.ldrResult;
        break;
    case orxokBlended:
    case orxokBlendPlanes:
        item.bitmap = &d.ldrPlanes[index];
        // The planes get mode 2 when a tone-mapped result is made as well, and 1 otherwise. The
        // other kinds choose the same way, by whether a later stage's result exists beside them.
        item.maskMode = toneMapped ? 2 : 1;
        item.images = groupImages(index);
        break;
    case orxokLayers:
        item.bitmap = &d.ldrLayers[index];
        item.maskMode = d.blendingDone || toneMapped ? 2 : 1;
        item.place = d.imageRects[index];
        item.images = {d.stitchedImages[index]};
        break;
    case orxokHdrBlended:
        item.bitmap = &d.hdrResult;
        break;
    case orxokHdrBlendPlanes:
        item.bitmap = &d.hdrPlanes[index];
        item.maskMode = f.hdrBlended ? 2 : 1;
        item.images = groupImages(index);
        break;
    // Every kind not listed above is taken for an HDR layer, so a new kind needs its own case or
    // index may run past hdrLayers.
    default:
        item.bitmap = &d.hdrLayers[index];
        item.maskMode = f.hdrBlended || f.hdrBlendPlanes ? 2 : 1;
        item.place = d.imageRects[index];
        item.images = {d.stitchedImages[index]};
        break;
    }
    return item;
}

void OutputWriter::Run()
{
    TvkMultiLevelProgress* progress = ProgressOf(m_Data);
    BeginStage(progress, 100.0, "保存...");
    std::vector<TorxOutputEntry> outputs;
    // The list is told what the caller takes as well as how many groups and images there are,
    // since index below runs straight into the matching bitmap lists.
    m_Project.BuildOutputList(outputs, static_cast<int>(m_Data.groups.size()),
                              static_cast<int>(m_Data.stitchedImages.size()), m_Data.hdrResultTaken,
                              m_Data.planesTaken);
    int total = 0;
    for (const TorxOutputEntry& entry : outputs)
        total += entry.count;
    // An empty output list still gives the progress level one item instead of none.
    TvkProgressLevelScope level(progress, std::max(total, 1));
    int item = 0;
    for (const TorxOutputEntry& entry : outputs)
        for (int index = 0; index < entry.count; ++index)
        {
            level.StepToItem(item++);
            WriteOne(entry.kind, index, progress);
        }
    // Saved only after the loop, when all layers have been added. A document without layers
    // belongs to a class that writes separate files, or had no output.
    if (m_LdrDocument.GetLayerCount() > 0)
        SaveDocument(m_LdrDocument, orxokBlended, progress);
    if (m_HdrDocument.GetLayerCount() > 0)
        SaveDocument(m_HdrDocument, orxokHdrPanorama, progress);
}

// Sends one output to its document or to its own file. The name is asked for first, so a missing
// one throws before any bitmap has been touched.
void OutputWriter::WriteOne(int kind, int index, TvkMultiLevelProgress* progress)
{
    TvkProgressLevelScope level(progress, 1);
    wxString name;
    wxString caption;
    if (!m_Project.GetOutputFiles(kind, index, -ExposureValue(kind, index), name, caption, m_Data.projectFile))
        throw TvkException(TranslateText(wxString::FromUTF8("输出文件名称未被设定!")));
    OutputItem item = Describe(kind, index);
    const bool hdr = IsHdrOutputKind(kind);
    if (hdr ? m_HdrLayered : m_LdrLayered)
    {
        // Returns without emptying the bitmap, because the document still needs its pixels when it
        // is saved.
        AddToDocument(hdr ? m_HdrDocument : m_LdrDocument, item, caption);
        return;
    }
    WriteSeparateFile(name, item, hdr, progress);
    // Other handles (the caller's, a plane that is also a layer) keep what they share.
    if (!CallerTakes(*item.bitmap))
        *item.bitmap = TvkMemBitmap();
}

// Whether the bitmap holds the pixels of the planes or the HDR result that the caller takes
// after writing.
bool OutputWriter::CallerTakes(const TvkMemBitmap& bitmap) const
{
    auto same = [&](const TvkMemBitmap& kept) { return !(kept != bitmap); };
    return (m_Data.planesTaken && std::any_of(m_Data.ldrPlanes.begin(), m_Data.ldrPlanes.end(), same)) ||
           (m_Data.hdrResultTaken && same(m_Data.hdrResult));
}

// Adds the bitmap itself where possible and a copy only where sharing would do harm, which saves
// memory for large panoramas.
void OutputWriter::AddToDocument(TvkPSDWriter& writer, OutputItem& item, const wxString& caption)
{
    TvkMemBitmap* bitmap = item.bitmap;
    // Compared with the layers of both documents, as they use one list. When a plane shares its
    // pixels with a layer added earlier, the plane goes in as a copy.
    auto sharesWith = [&](const TvkMemBitmap* given) { return !(*given != *bitmap); };
    if (CallerTakes(*bitmap) || std::any_of(m_DocumentBitmaps.begin(), m_DocumentBitmaps.end(), sharesWith))
    {
        m_DocumentCopies.push_back(std::make_unique<TvkMemBitmap>());
        m_DocumentCopies.back()->CopyPixelsFrom(bitmap);
        bitmap = m_DocumentCopies.back().get();
    }
    m_DocumentBitmaps.push_back(bitmap);
    writer.AddLayer(bitmap, static_cast<std::uint32_t>(item.maskMode), caption, item.place.x, item.place.y);
}

void OutputWriter::SaveDocument(TvkPSDWriter& writer, int kind, TvkMultiLevelProgress* progress)
{
    wxString name;
    wxString caption;
    if (!m_Project.GetOutputFiles(kind, 0, 0.0, name, caption, m_Data.projectFile))
        throw TvkException(TranslateText(wxString::FromUTF8("输出文件名称未被设定!")));
    writer.m_Progress = progress;
    writer.Save(name, true);
    // Recorded after Save, so a save that throws leaves its name out of the list.
    // WriteSeparateFile keeps the same order.
    m_Data.writtenFiles.push_back(name);
}

// TIFF alpha settings (0 associated, 1 unassociated, 2 separate, 3 none) to the bitmap's modes.
int TiffAlphaMode(int setting)
{
    switch (setting)
    {
    case 1:
        return vkamUnassociated;
    case 2:
        return vkamSeparate;
    case 3:
        return vkamNone;
    // Takes setting 0 and any value outside the four.
    default:
        return vkamAssociated;
    }
}

// Saves one bitmap as a complete panorama-size file: pasted into place if smaller, converted to
// the output depth for TIFF, given its file properties and EXIF data, then passed to the writer of
// its format.
void OutputWriter::WriteSeparateFile(const wxString& name, OutputItem& item, bool hdr, TvkMultiLevelProgress* progress)
{
    TorxProject& p = m_Project;
    // Only this local pointer is redirected to the pasted panorama; item.bitmap still names the
    // layer, which WriteOne empties afterwards.
    TvkMemBitmap* bitmap = item.bitmap;
    // A layer smaller than the panorama goes into a cleared panorama-size bitmap at its place.
    TvkMemBitmap panorama;
    if (bitmap->GetWidth() != m_Width || bitmap->GetHeight() != m_Height)
    {
        panorama.SetSizeAndFormat(m_Width, m_Height, bitmap->GetPixelFormat(), false);
        if (progress)
            progress->StepTo(50);
        panorama.PasteRect(*bitmap, TvkRect{0, 0, m_Width, m_Height}, item.place.x, item.place.y, true);
        bitmap = &panorama;
    }
    const OutputFormat format = hdr ? HdrFormat(p.hdrSettings.fileFormat) : LdrFormat(p.outputSettings.outputFileType);
    const int bitDepth = hdr ? m_Data.hdrBitDepth : m_Data.ldrBitDepth;
    const TorxTiffParams& tiff = hdr ? p.hdrSettings.tiffParams : p.outputSettings.tiffParams;
    // A converted bitmap gets a new record's file properties, so they are set afterwards.
    if (format == OutputFormat::Tiff && bitmap->GetPixelFormat().DataType() != bitDepth)
        bitmap->ConvertPixelFormat(bitmap->GetPixelFormat().NumChannels(), static_cast<TvkPixelDataType>(bitDepth));
    TvkMemBitmapData& record = bitmap->GetRecord();
    record.m_ICCProfile = m_Data.outputProfile;
    record.m_XResolution = record.m_YResolution = p.resolution;
    record.m_AlphaMode = format == OutputFormat::Tiff ? TiffAlphaMode(tiff.alpha) : vkamAssociated;
    record.m_TiffCompression = tiff.compression;
    record.m_JpegQuality = p.outputSettings.jpegParams.quality;
    record.m_JpegProgressive = p.outputSettings.jpegParams.progressive;
    record.m_WriteThreadCount = m_Data.settings ? m_Data.settings->threadCount : -1;
    if (progress)
        progress->StepTo(100);

    TvkExifSaveInfo exif;
    BuildOutputExifData(p, exif, item.images);
    const int projection = p.outputSettings.projection;
    // Filled in by SensorSizeFromMultiplier. When it fails, or the projection is none of the three
    // tested, the focal lengths keep their reset values.
    double sensorWidth = 0.0;
    double sensorHeight = 0.0;
    // The focal length of a camera with a 35 mm film frame of the panorama's shape: it is
    // its own 35 mm equivalent.
    if ((projection == 0 || projection == 3 || projection == 4) &&
        SensorSizeFromMultiplier(1.0, m_Width, m_Height, sensorWidth, sensorHeight))
        exif.focalLength = exif.focalLength35mm =
            FocalLengthPixelsFromHfov(projection != 0, p.outputSettings.hfov, sensorWidth);

    // Made for the bitmap that is really saved, which may be the pasted panorama instead of the
    // item's own.
    TvkProgressLoan loan(*bitmap, progress);
    switch (format)
    {
    case OutputFormat::Jpeg:
        bitmap->SaveToFileAs(name, 1, &exif);
        break;
    case OutputFormat::Tiff:
        bitmap->SaveToFileAs(name, 0, &exif);
        break;
    case OutputFormat::OpenExr:
        SaveEXRFile(*bitmap, name, p.hdrSettings.exrParams.alpha != 1);
        break;
    // Neither this format nor OpenEXR is handed the EXIF record built above; only JPEG and TIFF
    // receive it.
    case OutputFormat::Radiance:
        bitmap->SaveToFileAs(name, 3, nullptr);
        break;
    case OutputFormat::Movie:
    {
        const TorxQtvrParams& qtvr = p.outputSettings.qtvrParams;
        const TvkWarpProjection warperProjection = ToWarperProjection(projection);
        const double hfov = p.outputSettings.hfov;
        TvkQTVRViewLimits limits{0, -180, 180, 0, -90, 90, 90, 10, 120};
        qtvr.GetViewValues(limits);
        // A face size from the settings is used as it stands; the limit below applies only to a
        // computed one.
        int faceSize = qtvr.cubeFaceSize;
        if (qtvr.autoCubeFaceSize)
        {
            faceSize = static_cast<int>(GetCubeFaceSize(warperProjection, hfov, bitmap->GetWidth()));
            // Limits the faces of a partial panorama: a computed size of 3000 becomes 2000 at 180
            // degrees but stays 3000 at 360.
            if (hfov < 359.99)
                faceSize = std::min(faceSize, 2000);
        }
        TvkQTVRConverter converter;
        converter.m_Progress = progress;
        converter.Convert(bitmap, name, warperProjection, hfov, faceSize, &limits, qtvr.jpegQuality, qtvr.windowWidth,
                          qtvr.windowHeight);
        break;
    }
    case OutputFormat::Psd:
    case OutputFormat::Psb:
    {
        TvkPSDWriter flat(m_Width, m_Height, format == OutputFormat::Psb ? 1 : 0);
        ConfigureDocument(flat, hdr);
        flat.m_Flat = true;
        flat.m_Progress = progress;
        // Placed at 0, 0 whatever item.place says, because the bitmap already has the panorama's
        // size by now.
        flat.AddLayer(bitmap, static_cast<std::uint32_t>(item.maskMode), wxString(), 0, 0);
        flat.Save(name, false);
        break;
    }
    }
    m_Data.writtenFiles.push_back(name);
}
}

// Call after MergeFuseAndToneMap. It appends each saved name to writtenFiles and throws when an
// output has no file name; files saved before that remain listed. Separately written bitmaps are
// empty afterwards unless the caller takes them.
void WriteOutputFiles(TbqStitchOutputData& data)
{
    TvkProfilerScope section("Write files", __FILE__, __LINE__);
    OutputWriter(data).Run();
}
