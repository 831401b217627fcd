// The tone-mapping dialog's jobs in the progress window: preparing the preview source from a
// loaded image or from the project's HDR panorama, and saving the tone-mapped image.
#include "ToneMappingDialog.h"

#include "TbqStitcherSettings.h"
#include "TbqStitchPlan.h"
#include "TorxDataUnit.h"
#include "TorxLensFormulas.h"
#include "TorxPreviewSize.h"
#include "TorxProject.h"
#include "TorxSourceImageLoading.h"
#include "TorxToneMapSource.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkToneMapper.h"

#include <wx/radiobut.h>

namespace
{
constexpr int kTiffLzw = 2;

// Takes UTF-8 text, and a null progress is allowed, so the jobs can report their steps without
// checking first.
void SetText(TvkMultiLevelProgress* progress, const char* text)
{
    if (progress)
        progress->SetText(TranslateUtf8(text));
}

// Texts of nested work stay hidden behind the held one until it is released.
class HeldText
{
public:
    explicit HeldText(TvkMultiLevelProgress* progress) : m_Progress(progress)
    {
        if (m_Progress)
            m_Progress->LockText();
    }
    ~HeldText()
    {
        if (m_Progress)
            m_Progress->UnlockText();
    }
    // A copy would call UnlockText a second time for a single LockText.
    HeldText(const HeldText&) = delete;
    HeldText& operator=(const HeldText&) = delete;

private:
    TvkMultiLevelProgress* m_Progress;
};
}

// The progress window hands a job only an untyped pointer and an int, so the dialog travels as the
// pointer and the load flag as zero or non-zero.
void ToneMappingDialog::PrepareSourceJob(void* dialog, TvkMultiLevelProgress* progress, int load)
{
    static_cast<ToneMappingDialog*>(dialog)->PrepareSource(progress, load != 0);
}

void ToneMappingDialog::GenerateHdrPreviewJob(void* dialog, TvkMultiLevelProgress* progress, int)
{
    static_cast<ToneMappingDialog*>(dialog)->GenerateHdrPreview(progress);
}

void ToneMappingDialog::SaveImageJob(void* dialog, TvkMultiLevelProgress* progress, int)
{
    static_cast<ToneMappingDialog*>(dialog)->SaveImage(progress);
}

// Both ways of preparing a source end here. The gamma is 1.0 because the pixels are treated as
// linear, and SaveImage later reads the same m_SourceGamma for the full-size source.
void ToneMappingDialog::SetPreviewSource(TvkMemBitmap& source)
{
    m_PreviewSource->TakeOver(source);
    m_SourceGamma = 1.0;
    m_ToneMapper->SetSourceBitmap(m_PreviewSource.get(), false, 1.0);
}

// With load set, the source file is read and linearized into m_FullSource first. Without it, the
// full source already held is only scaled to the view again, which is enough when just the preview
// size has to follow.
void ToneMappingDialog::PrepareSource(TvkMultiLevelProgress* progress, bool load)
{
    TvkProgressLevelScope level(progress, 1);
    if (load)
    {
        level.StepTo(40);
        SetText(progress, "加载图像...");
        m_Worker.AbortAndWait();
        // Loading goes into a local bitmap, so an exception on the way leaves the previous
        // m_FullSource in place.
        auto loaded = std::make_unique<TvkMemBitmap>();
        loaded->m_Progress = progress;
        LoadSourceImage(m_SourceFile, *loaded, false, true);
        LinearizeSource(*loaded);
        // The bitmap outlives this job while the progress object belongs to the caller, so the
        // pointer must not stay behind in it.
        loaded->m_Progress = nullptr;
        m_FullSource = std::move(loaded);
    }
    // The steps below replace what a run reads.
    m_Worker.AbortAndWait();
    // Reached with nothing loaded when load is false and no earlier load succeeded; the preview is
    // then left as it is.
    if (!m_FullSource)
        return;
    const int w = m_FullSource->GetWidth();
    const int h = m_FullSource->GetHeight();
    // An empty image counts as square, which avoids a division by zero.
    const double aspect = w < 1 || h < 1 ? 1.0 : static_cast<double>(w) / h;
    const wxSize size = ComputePreviewSize(m_View->GetClientSize(), aspect);
    level.StepTo(60);
    SetText(progress, "调整图像尺寸...");
    TvkMemBitmap preview;
    MakePreviewSource(*m_FullSource, size, preview, progress);
    SetPreviewSource(preview);
    level.StepTo(100);
    SetText(progress, "准备...");
    ComputePreview(progress);
    RecordClientSize();
    UpdateControls();
}

// Stitches the project at preview size instead of scaling a loaded file, then feeds the result
// through the same SetPreviewSource and ComputePreview steps as PrepareSource.
void ToneMappingDialog::GenerateHdrPreview(TvkMultiLevelProgress* progress)
{
    SetText(progress, "生成 HDR 预览图像...");
    HeldText held(progress);
    TvkProgressLevelScope level(progress, 1);
    level.StepTo(80);
    m_Worker.AbortAndWait();
    double aspect;
    {
        // The read lock covers just the output settings needed for the aspect and is released
        // before the long stitching run.
        TbqReadLocker read(m_Project);
        const TorxOutputSettings& o = m_Project->outputSettings;
        aspect = PanoramaAspectRatio(o.projection, o.hfov, o.vfov, o.GetCompressionX(), o.GetCompressionY());
    }
    const wxSize size = ComputePreviewSize(m_View->GetClientSize(), aspect);
    // The preview dimensions go into a temporary copy, so the user's project keeps its own output
    // size.
    std::unique_ptr<TorxProject> copy =
        TorxProject::CreateTemporaryPreviewCopy(*m_Project, size.GetWidth(), size.GetHeight(), 0);
    TbqStitcherSettings settings;
    settings.bitmapCollection = &m_DataUnit->GetBitmaps();
    settings.panoramaToolsWarp.owner = this;
    settings.progress = progress;
    m_DataUnit->ConfigureStitcher(settings);
    TvkMemBitmap result;
    settings.StitchProject(*copy, wxString(), false, &result, nullptr);
    SetPreviewSource(result);
    copy.reset();
    level.StepTo(100);
    SetText(progress, "准备...");
    ComputePreview(progress);
}

// Runs the current settings over the full-size source with a mapper of its own, because
// m_ToneMapper is bound to the reduced preview source. Without a full source it returns and writes
// no file.
void ToneMappingDialog::SaveImage(TvkMultiLevelProgress* progress)
{
    if (!m_FullSource)
        return;
    TvkMemBitmap output;
    // The channel count follows the source; the dialog's choice affects only the sample depth.
    output.SetPixelFormat(m_FullSource->GetPixelFormat().NumChannels(),
                          m_16Bits->GetValue() ? vkpf16BitInt : vkpf8BitInt);
    TvkToneMapper mapper;
    TvkProgressLevelScope level(progress, 1);
    SetText(progress, "色调映射...");
    level.StepTo(95);
    mapper.SetSourceBitmap(m_FullSource.get(), false, m_SourceGamma);
    mapper.SetOutputGamma(kDisplayGamma);
    // The full source's dimensions are passed here, not the preview's, since the parameters are
    // built for the image being processed.
    BuildToneMapperParams(m_Settings.values, mapper, m_FullSource->GetWidth(), m_FullSource->GetHeight());
    mapper.m_Progress = progress;
    mapper.Process(output);
    level.StepTo(100);
    SetText(progress, "保存...");
    output.GetRecord().m_TiffCompression = kTiffLzw;
    output.m_Progress = progress;
    output.SaveToFileAs(m_OutputFile, vkifTIFF, nullptr);
}
