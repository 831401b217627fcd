// What the tone-mapping dialog's window tests share: the dialog over a top frame, test images
// made by ImageMagick, and the preview a direct run of the tone mapper gives.
#pragma once

#include "ConverterInputs.h"
#include "DialogTestSupport.h"
#include "ToneMappingDialog.h"
#include "TvkMemBitmap.h"
#include "TvkToneMapper.h"

#include <wx/slider.h>

#include <cstring>
#include <string>
#include <vector>

// An image of that size by ImageMagick's convert with the options (format, depth) given.
inline std::string MakeTestImage(const TemporaryFolder& folder, const std::string& name, const std::string& size,
                                 const std::vector<std::string>& options)
{
    std::vector<std::string> words{oracle::FindOnPath("convert"), "-size", size, "radial-gradient:yellow-navy"};
    words.insert(words.end(), options.begin(), options.end());
    const std::string path = folder.Native(name);
    words.push_back(path);
    EXPECT_EQ(RunTool(words), 0) << name;
    return path;
}

// Float samples, as an HDR panorama has them.
inline std::string MakeFloatTiff(const TemporaryFolder& folder, const std::string& name, const std::string& size)
{
    return MakeTestImage(folder, name, size, {"-define", "quantum:format=floating-point", "-depth", "32", "-compress", "zip"});
}

// Whether two bitmaps hold the same size, format and bytes.
inline bool SamePixels(TvkMemBitmap& a, TvkMemBitmap& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
        a.GetPixelFormat().NumChannels() != b.GetPixelFormat().NumChannels() ||
        a.GetPixelFormat().DataType() != b.GetPixelFormat().DataType())
        return false;
    const std::size_t bytes = static_cast<std::size_t>(a.GetWidth()) * a.GetBytesPerPixel();
    bool same = true;
    a.BeginRead();
    b.BeginRead();
    for (int y = 0; y < a.GetHeight() && same; ++y)
        same = std::memcmp(a.GetLine(y), b.GetLine(y), bytes) == 0;
    b.EndRead();
    a.EndRead();
    return same;
}

// The preview as the dialog's tone mapper must make it from its preview source and settings.
inline TvkMemBitmap DirectPreview(ToneMappingDialog& dialog)
{
    TvkMemBitmap source;
    source.CopyPixelsFrom(&dialog.GetPreviewSource());
    TvkToneMapper mapper;
    mapper.SetSourceBitmap(&source, false, 1.0);
    mapper.SetOutputGamma(2.2);
    BuildToneMapperParams(dialog.GetSettings().values, mapper, source.GetWidth(), source.GetHeight());
    TvkMemBitmap result;
    mapper.Process(result);
    return result;
}

inline int SliderPosition(wxWindow* dialog, int id)
{
    return static_cast<wxSlider*>(dialog->FindWindow(id))->GetValue();
}

class ToneMappingFixture : public ShownDialogFixture<ToneMappingDialog>
{
protected:
    ToneMappingDialog* Make(wxWindow* parent) override
    {
        auto* dialog = new ToneMappingDialog;
        dialog->Create(parent, m_Unit.get(), ProjectForDialog(), kToneMappingDialogId, wxString::FromUTF8("色调映射"),
                       wxDefaultPosition,
                       wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        return dialog;
    }

    // Null: the stand-alone tool.
    virtual TorxProject* ProjectForDialog() { return nullptr; }

    // Loads the file through the dialog's chooser and progress window, then lets the run that
    // marking a 2:1 image as a full panorama starts end.
    void Load(const std::string& path)
    {
        m_Presenter.choices = {{wxString::FromUTF8(path)}};
        m_Dialog->LoadSource();
        if (m_Dialog->GetWorker().IsRunning())
            SettleWorker();
    }

    // Lets the timer collect every run until none goes on and none is due.
    void SettleWorker()
    {
        TorxPreviewWorker& worker = m_Dialog->GetWorker();
        PumpUntil([&worker] { return !worker.IsRunning() && !worker.IsDirty(); }, "the preview runs to end");
    }
};
