// The outside blenders, Enblend and Seamweave: their record, version probe and runner.
#include "TbqBlendPlugin.h"

#include "PosixThreads.h"
#include "TbqFileUtilities.h"
#include "TbqFileVersionInfo.h"
#include "TbqNumberText.h"
#include "TbqProcessRunnerV2.h"
#include "TbqSeamweaveLeftovers.h"
#include "TbqStringSplitting.h"
#include "TorxPrivateFolder.h"
#include "TorxUniqueFileName.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMemBitmapData.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <wx/filefn.h>

namespace
{
// Each stream of the program is kept up to this many bytes.
constexpr int kOutputLimit = 100000;
// Seamweave 1.2: from this version on it takes cropped layers with offsets.
constexpr std::uint64_t kOffsetsVersion = std::uint64_t{1} << 48 | std::uint64_t{2} << 32;

// The string literals hold Chinese text in UTF-8, so they are decoded as such before the
// translation lookup rather than through the current locale.
wxString Text(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}

// Any kind other than Seamweave is shown as Enblend, which matches how the rest of the code tells
// the two apart.
wxString DisplayName(int kind)
{
    return kind == kBlendPluginSeamweave ? "Seamweave" : "Enblend";
}

// The union of the non-empty rectangles, in list order.
class LayerUnion
{
public:
    void Add(const TvkRect& r)
    {
        // An empty rectangle has no pixels but may still carry a position, which would stretch the
        // bounds.
        if (r.IsEmpty())
            return;
        // The first rectangle sets the bounds outright. Merged with the initial zeros, a layer
        // starting at x = 100 would leave the minimum at 0.
        if (m_Empty)
        {
            m_MinX = r.x;
            m_MinY = r.y;
            m_MaxX = r.x + r.width;
            m_MaxY = r.y + r.height;
            m_Empty = false;
            return;
        }
        m_MinX = std::min(m_MinX, r.x);
        m_MinY = std::min(m_MinY, r.y);
        m_MaxX = std::max(m_MaxX, r.x + r.width);
        m_MaxY = std::max(m_MaxY, r.y + r.height);
    }
    // The match must be exact on all four edges. A union that reaches past the output does not
    // cover it either, and with nothing added the answer is false.
    bool Covers(int width, int height) const
    {
        return !m_Empty && m_MinX == 0 && m_MinY == 0 && m_MaxX == width && m_MaxY == height;
    }
    // The getters return 0 as long as no non-empty rectangle has been added.
    int MinX() const { return m_MinX; }
    int MinY() const { return m_MinY; }
    int MaxY() const { return m_MaxY; }

private:
    bool m_Empty = true;
    int m_MinX = 0;
    int m_MinY = 0;
    int m_MaxX = 0;
    int m_MaxY = 0;
};

// Program, options, wrap, output, then each passed layer with its offsets.
std::vector<wxString> BuildArguments(const wxString& program, const wxString& options, bool wrap, int wrapWidth,
                                     const wxString& outputFile, const std::vector<wxString>& layerFiles,
                                     const std::vector<TvkRect>& rectangles, bool useOffsets, bool yOffsetsFromBottom)
{
    std::vector<wxString> arguments{program};
    // The user's options go right after the program, ahead of the switches generated here.
    SplitArguments(options, arguments);
    if (wrap)
        arguments.push_back("-w");
    // A positive width reaches this point from BlendLayers only for a wrapped Seamweave 1.2 or
    // later run with cropped layers; it comes in addition to -w.
    if (wrapWidth > 0)
        arguments.insert(arguments.end(), {"-HorWrap", IntToString(wrapWidth)});
    arguments.insert(arguments.end(), {"-o", outputFile});
    LayerUnion layerUnion;
    for (const TvkRect& r : rectangles)
        layerUnion.Add(r);
    for (std::size_t i = 0; i < layerFiles.size(); ++i)
    {
        // A file without a matching rectangle is still passed, just without offsets, while one
        // whose rectangle is empty is left out altogether.
        if (i < rectangles.size())
        {
            const TvkRect& r = rectangles[i];
            if (r.IsEmpty())
                continue;
            if (useOffsets)
            {
                // Offsets count from the union's left edge: with a union starting at 100, a layer
                // at 250 gets 150. With a wrap width they stay output columns, since they must fit
                // the full width given by -HorWrap.
                const int x = wrapWidth > 0 ? r.x : r.x - layerUnion.MinX();
                // Measured from the bottom, the offset is the gap between the layer's lower edge
                // and the union's. With MaxY 900, a layer at y = 200 and 300 high gets 900 - 300 -
                // 200 = 400; from the top it would be 200 less the union's MinY.
                const int y = yOffsetsFromBottom ? layerUnion.MaxY() - r.height - r.y : r.y - layerUnion.MinY();
                arguments.insert(arguments.end(), {"-xoff", IntToString(x), "-yoff", IntToString(y)});
            }
        }
        arguments.push_back(layerFiles[i]);
    }
    return arguments;
}

// Takes the version from the first line "seamweave a.b..." with at least two parts.
std::uint64_t ParseSeamweaveBanner(wxString output)
{
    static const wxString kPrefix = "seamweave ";
    while (!output.empty())
    {
        // The output is a copy of the caller's string and is used up line by line, which is what
        // ends the loop.
        const wxString line = SplitAtFirst(output);
        if (!line.StartsWith(kPrefix))
            continue;
        int parts = 0;
        const std::uint64_t version = ParseVersionParts(line.Mid(kPrefix.length()), parts);
        // A matching line with fewer than two version parts does not end the search; later lines
        // are still tried.
        if (parts >= 2)
            return version;
    }
    // Zero stands for an unknown version. It compares below kOffsetsVersion, so ChooseBlendForm
    // handles such a program as an old Seamweave.
    return 0;
}

// The file's TIFF properties for the blenders, with the progress attached while it is written.
void SaveLayerFile(TvkMemBitmap& bitmap, const wxString& file, TvkMultiLevelProgress* progress)
{
    // These settings stay on the bitmap after saving, which for an unpadded layer is the caller's
    // own.
    bitmap.BeginWrite();
    bitmap.GetRecord().m_TiffCompression = 1;
    bitmap.GetRecord().m_AlphaMode = vkamUnassociated;
    bitmap.EndWrite();
    bitmap.m_Progress = progress;
    try
    {
        bitmap.SaveToFile(file, nullptr);
    }
    catch (...)
    {
        // The bitmap may outlive the progress object, so the pointer is dropped on failure as well
        // as on success.
        bitmap.m_Progress = nullptr;
        throw;
    }
    bitmap.m_Progress = nullptr;
}

// How the layers are handed over: Seamweave 1.2 and later takes each layer cropped to its
// rectangle with offsets; Enblend and older Seamweave take full-size layers.
struct BlendForm
{
    bool useOffsets = false;
    bool yOffsetsFromBottom = false;
    int wrapWidth = 0;
};

// Enblend gets the default form: full-size layers, no offsets and no wrap width. For Seamweave the
// version decides, so the program must be configured and present; otherwise CheckApplication
// throws before any layer has been written.
BlendForm ChooseBlendForm(const TbqBlendPlugin& plugin, const std::vector<TvkMemBitmap*>& layers, int kind, bool wrap,
                          int outputWidth)
{
    BlendForm form;
    if (kind != kBlendPluginSeamweave)
        return form;
    form.useOffsets = !plugin.fullSizeLayers;
    if (TbqBlendPlugin::GetSeamweaveVersion(plugin.CheckApplication(kind, true)) >= kOffsetsVersion)
    {
        // Cropped layers don't reveal the output's width, so a wrapped blend has to state it.
        // Full-size layers already have that width, and 0 leaves the switch out.
        form.wrapWidth = wrap && form.useOffsets ? outputWidth : 0;
        return form;
    }
    // Older versions also get cropped layers unless the blend wraps, but with y offsets counted
    // from the bottom. A wrapped blend falls back to full-size layers.
    form.yOffsetsFromBottom = true;
    form.useOffsets = form.useOffsets && !wrap;
    for (const TvkMemBitmap* layer : layers)
        if (layer->GetPixelFormat().DataType() != vkpf8BitInt)
            throw TvkException(Text("Seamweave 1.1 和更早期的版本只支持 8 bit 图像。请升级到新近的 "
                                    "Seamweave 版本，或者切换到 8 bit 输出。"));
    return form;
}

// The layer's pixels at its rectangle of an output-sized bitmap.
TvkMemBitmap PaddedLayer(TvkMemBitmap& layer, const TvkRect& r, int outputWidth, int outputHeight)
{
    // The layer itself stays as it is; its place is now carried by the pixels, so the file needs
    // no offsets.
    TvkMemBitmap padded;
    padded.SetSizeAndFormat(outputWidth, outputHeight, layer.GetPixelFormat(), false);
    padded.PasteRect(layer, TvkRect{0, 0, r.width, r.height}, r.x, r.y, false);
    return padded;
}

void LoadResult(TvkMemBitmap& output, const wxString& file, const wxString& name, TvkMultiLevelProgress* progress)
{
    output.m_Progress = progress;
    try
    {
        output.LoadFromFile(file, false);
        output.m_Progress = nullptr;
    }
    catch (const TvkAbort&)
    {
        // A cancel is passed on unchanged. It has its own handler ahead of the general one so that
        // it is not reported as an unreadable file.
        output.m_Progress = nullptr;
        throw;
    }
    catch (const TvkException& e)
    {
        output.m_Progress = nullptr;
        throw TvkException(wxString::Format(
            Text("通过 %s 生成的输出文件不能读取。大多数可以由于程序错误在 %s。\n\n附加信息: %s"), name, name,
            e.GetMessage()));
    }
}
}

wxString TbqBlendPlugin::CheckApplication(int kind, bool check) const
{
    const bool seamweave = kind == kBlendPluginSeamweave;
    const wxString& path = seamweave ? seamweaveApp : enblendApp;
    // Without the check the configured path is returned as it stands, even if it is empty or names
    // no existing file.
    if (!check)
        return path;
    if (path.empty())
        throw TvkException(seamweave ? Text("SeamWeave 未被配置。请检查选项/插件里的配置。")
                                     : Text("EnBlend 未被配置。请检查选项/插件里的配置。"));
    if (!wxFileExists(path))
        throw TvkException(seamweave ? Text("配置 SeamWeave 应用程序未能被找到。请检查选项/插件里的配置。")
                                     : Text("配置 EnBlend 应用程序未能被找到。请检查选项/插件里的配置。"));
    return path;
}

std::uint64_t TbqBlendPlugin::GetSeamweaveVersion(const wxString& application)
{
    // The version stored in the file is preferred because reading it doesn't start the program.
    // Only when that gives 0 is the program run without arguments and its banner parsed.
    if (const std::uint64_t version = GetFileVersion(application))
        return version;
    TbqProcessRunnerV2 runner;
    wxString output;
    try
    {
        runner.Start({application});
        runner.CollectOutput(nullptr, &output, nullptr, kOutputLimit, *wxConvCurrent);
    }
    catch (const TvkException&)
    {
        runner.CloseNoThrow();
        throw;
    }
    runner.CloseNoThrow();
    return ParseSeamweaveBanner(output);
}

void TbqBlendPlugin::Run(const std::vector<wxString>& layerFiles, const wxString& outputFile, int kind, bool wrap,
                         const std::vector<TvkRect>& rectangles, bool useOffsets, bool yOffsetsFromBottom,
                         int wrapWidth) const
{
    const wxString path = CheckApplication(kind, true);
    TvkProgressLevelScope level(progress, 1);
    if (progress)
    {
        progress->SetText(kind == kBlendPluginSeamweave ? Text("运行 Seamweave...") : Text("运行 Enblend..."));
        level.StepTo(100);
    }
    const wxString& options = kind == kBlendPluginSeamweave ? seamweaveOptions : enblendOptions;
    const std::vector<wxString> arguments =
        BuildArguments(path, options, wrap, wrapWidth, outputFile, layerFiles, rectangles, useOffsets, yOffsetsFromBottom);
    // With any earlier file gone, the existence test after the run shows that this run wrote the
    // output.
    DeleteFileOrThrow(outputFile);
    const wxString name = DisplayName(kind);
    // A cancel kills the program's group, so a Seamweave cut off while saving cleans up nothing.
    const TbqSeamweaveLeftovers leftovers(kind == kBlendPluginSeamweave ? outputFile : wxString());
    TbqProcessRunnerV2 runner;
    // Standard output is collected so the program never stalls on it, but not examined.
    wxString report;
    wxString errors;
    int exitCode = 0;
    try
    {
        runner.Start(arguments, showConsole, TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(0));
        exitCode = runner.CollectOutput(progress, &report, &errors, kOutputLimit, *wxConvCurrent);
    }
    catch (const TvkException&)
    {
        // The runner is closed before the leftovers are removed, so the clean-up comes after the
        // program has been dealt with. A cancel takes this path too.
        runner.CloseNoThrow();
        leftovers.Remove();
        throw;
    }
    runner.CloseNoThrow();
    // A nonzero exit code counts as failure even if an output file exists.
    if (exitCode != 0)
    {
        leftovers.Remove();
        wxString message = wxString::Format(Text("%s 失败，错误代码 %d"), name, exitCode);
        if (!errors.empty())
            message += Text(" 并且报告以下错误:") + "\n\n" + errors;
        throw TvkException(message);
    }
    // An exit code of 0 alone is not enough; the program must also have left its file.
    if (!wxFileExists(outputFile))
        throw TvkException(wxString::Format(
            Text("%s 失败: 不知何故文件未生成。可能由于内存或磁盘空间不足，请尝试去拼接一个更低的输出尺寸。"), name));
}

void TbqBlendPlugin::BlendLayers(const std::vector<TvkMemBitmap*>& layers, TvkMemBitmap* output, int kind, bool wrap,
                                 const std::vector<TvkRect>& rectangles, int outputWidth, int outputHeight) const
{
    TVK_ASSERT(rectangles.size() == layers.size());
    // Choosing the form first lets a missing program or an unsupported pixel format fail before
    // any layer is saved.
    const BlendForm form = ChooseBlendForm(*this, layers, kind, wrap, outputWidth);
    TvkProgressLevelScope level(progress, 1);
    // Every temporary file lives in a folder of this call alone, removed on every path.
    const TorxPrivateFolder folder(TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(0));
    const wxString prefix = wxString::Format("%sorx_%u_", folder.GetPath(), platform::CurrentThreadId());
    std::vector<wxString> files;
    std::vector<TvkRect> written;
    LayerUnion layerUnion;
    const TvkRect whole{0, 0, outputWidth, outputHeight};
    const int count = static_cast<int>(layers.size());
    for (int i = 0; i < count; ++i)
    {
        const TvkRect& r = rectangles[static_cast<std::size_t>(i)];
        if (r.IsEmpty())
            continue;
        layerUnion.Add(r);
        // Saving the layers takes the first 5 percent: with four layers the steps are 1.25, 2.5,
        // 3.75 and 5. The program's run gets the stretch up to 97.
        level.StepTo(5.0 * (i + 1) / count);
        files.push_back(MakeUniqueFileName(prefix, ".tif"));
        // Files and rectangles grow together, because BuildArguments pairs them by index. Passing
        // the original list would shift the offsets after a skipped layer.
        written.push_back(r);
        TvkMemBitmap& layer = *layers[static_cast<std::size_t>(i)];
        // A layer that already fills the output is saved directly, as padding would only copy it.
        if (form.useOffsets || r == whole)
        {
            SaveLayerFile(layer, files.back(), progress);
            continue;
        }
        TvkMemBitmap padded = PaddedLayer(layer, r, outputWidth, outputHeight);
        SaveLayerFile(padded, files.back(), progress);
    }
    const wxString outputFile = MakeUniqueFileName(prefix, ".tif");
    level.StepTo(97);
    Run(files, outputFile, kind, wrap, written, form.useOffsets, form.yOffsetsFromBottom, form.wrapWidth);
    level.StepTo(100);
    LoadResult(*output, outputFile, DisplayName(kind), progress);
    // The result covers the union only, and a wrapped one starts at output column 0. Options
    // may also change the size the program writes; the caller relies on the output's size.
    const bool coversUnionOnly = form.useOffsets && !layerUnion.Covers(outputWidth, outputHeight);
    if (coversUnionOnly || output->GetWidth() != outputWidth || output->GetHeight() != outputHeight)
    {
        TvkMemBitmap full;
        full.SetSizeAndFormat(outputWidth, outputHeight, output->GetPixelFormat(), false);
        // For a union starting at (100, 50), an unwrapped result is pasted at (100, 50) and a
        // wrapped one at (0, 50). If only the size differs, it goes to (0, 0).
        full.PasteRect(*output, TvkRect{0, 0, output->GetWidth(), output->GetHeight()},
                       coversUnionOnly && form.wrapWidth == 0 ? layerUnion.MinX() : 0,
                       coversUnionOnly ? layerUnion.MinY() : 0, false);
        output->TakeOver(full);
    }
}
