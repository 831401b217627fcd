// What the Correct command's tests share: a data unit over the stand-in Panorama Tools library,
// source images in a folder of their own and a dialog that answers from a script.
#pragma once

#include "DataUnitCommandSupport.h"
#include "FakePano13Loader.h"
#include "TbqConfig.h"
#include "TvkMemBitmap.h"

#include <functional>

// Answers the Correct dialog from a script (Cancel once it is used up) and records each call.
class CorrectPresenter : public CommandPresenter
{
public:
    struct Choice
    {
        int id;
        bool overwrite = false;
        int quality = 100;
    };
    struct Shown
    {
        bool overwriteOffered;
        bool qualityShown;
        bool overwrite;
        int quality;
        bool operator==(const Shown&) const = default;
    };

    explicit CorrectPresenter(std::deque<Choice> script, std::deque<Answer> questions = {})
        : CommandPresenter(std::move(questions)), choices(std::move(script))
    {
    }

    int ShowCorrectDialog(wxWindow*, TvkMemBitmap&, TvkMemBitmap& corrected, bool overwriteOffered, bool qualityShown,
                          bool& overwrite, int& quality, TbqConfig&) override
    {
        shown.push_back({overwriteOffered, qualityShown, overwrite, quality});
        lastCorrected = corrected;
        if (whileShown)
            whileShown();
        const Choice choice = choices.empty() ? Choice{wxID_CANCEL} : choices.front();
        if (!choices.empty())
            choices.pop_front();
        overwrite = choice.overwrite;
        quality = choice.quality;
        return choice.id;
    }

    std::deque<Choice> choices;
    std::vector<Shown> shown;
    TvkMemBitmap lastCorrected;
    // Runs while the dialog is up.
    std::function<void()> whileShown;
};

class CorrectCommandFixture : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        m_Fake->reset();
        // A 2 x 2 RGB result of bytes 1 to 12.
        m_Fake->answers()->correctionBitsPerPixel = 24;
        std::filesystem::create_directories(Photos());
    }

    // A data unit whose library is the stand-in, asking for no settings.
    std::unique_ptr<TorxDataUnit> MakeCorrectingUnit()
    {
        // The stand-in names no version.
        WriteStore({{"CheckCompatiblePano12", false}});
        TorxDataUnitServices services = Services();
        services.pano12Library = wxString::FromUTF8(FAKE_PANO13_PATH);
        services.askCorrectionSettings = [](TbqPano12Library&) {};
        return std::make_unique<TorxDataUnit>(false, services);
    }

    std::string Photos(const std::string& name = "") const { return m_Folder.Native("photos/" + name); }

    // IMG_102 of rowA as each JPEG named; other names at 8 bits through ImageMagick (false when it
    // is missing).
    bool AddPhotos(TorxDataUnit& unit, const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
        {
            if (name.ends_with(".jpg"))
                WriteBytes(Photos(name), ReadBytes(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/IMG_102.jpg"));
            // wxWidgets reads the plain BMP3 form.
            else if (!ToolExists("convert") ||
                     RunTool({"convert", "-size", "4x3", "xc:gray", "-depth", "8",
                              (name.ends_with(".bmp") ? "BMP3:" : "") + Photos(name)}) != 0)
                return false;
            TorxImage* image = unit.GetProject().AppendImage();
            image->fileName.Set(wxString::FromUTF8(Photos(name)));
        }
        return true;
    }

    static std::string FileNameOf(TorxDataUnit& unit, int index)
    {
        return unit.GetProject().images[static_cast<size_t>(index)]->fileName.Get().utf8_string();
    }

    // Held for this test alone: a later test of the same program that optimises with the real
    // library must not find the stand-in under the real library's name.
    ScopedFakeLibrary m_Fake;
};
