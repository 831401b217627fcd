// The tone-mapping dialog as the stand-alone tool: its controls, the weights kept a partition
// of 1, the 2:1 rule, the sources it prepares, the saved TIFF and the settings files.
#include "TbqTextFiles.h"
#include "ToneMappingTestSupport.h"
#include "TvkException.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
class ToneMappingDialogTest : public ToneMappingFixture
{
protected:
    bool Enabled(int id) const { return Control(id)->IsEnabled(); }
    std::string Text(int id) const { return Utf8(static_cast<wxTextCtrl*>(Control(id))->GetValue()); }
};

struct LabelCase
{
    int id;
    const char* label;
};

struct SliderCase
{
    int id;
    int minimum, maximum;
};

TEST_F(ToneMappingDialogTest, ControlsCarryTheirLabelsRangesAndItems)
{
    EXPECT_EQ(m_Dialog->GetName(), "dialog");
    EXPECT_EQ(Utf8(m_Dialog->GetClassInfo()->GetClassName()), "ToneMappingDialog");
    const LabelCase labels[] = {
        {kToneMapLoadSourceId, "加载源图像(&U)..."}, {kToneMapFitId, "调整大小到适合(&R)"},
        {kToneMapGenerateId, "生成 HDR 预览(&G)"},  {kToneMapDynamicRadiusId, "动态半径调整"},
        {kToneMapOutputLabelId, "输出:"},          {kToneMap8BitsId, "8 bits"},
        {kToneMap16BitsId, "16 bits"},             {kToneMapFullCircleId, "360°全景图"},
        {kToneMapSaveSettingsId, "保存设置(&S)..."}, {kToneMapLoadSettingsId, "加载设置(&L)..."},
        {kToneMapDefaultsId, "默认(&D)"},          {wxID_CANCEL, "关闭(&C)"},
        {wxID_OK, "应用(&A)"},                     {wxID_HELP, "帮助"},
    };
    for (const LabelCase& c : labels)
    {
        ASSERT_NE(Control(c.id), nullptr) << c.id;
        EXPECT_EQ(Utf8(Control(c.id)->GetLabel()), c.label) << c.id;
    }
    const SliderCase sliders[] = {
        {kToneMapCompressionSliderId, -100, 100}, {kToneMapBrightnessSliderId, -100, 100},
        {kToneMapRadiusSliderId, 0, 100},         {kToneMapSaturationSliderId, -100, 100},
        {kToneMapContrastSliderId, 0, 100},       {kToneMapWhiteSliderId, -100, 100},
        {kToneMapRedSliderId, 0, 100},            {kToneMapGreenSliderId, 0, 100},
        {kToneMapBlueSliderId, 0, 100},
    };
    for (const SliderCase& c : sliders)
    {
        auto* slider = dynamic_cast<wxSlider*>(Control(c.id));
        ASSERT_NE(slider, nullptr) << c.id;
        EXPECT_EQ(slider->GetMin(), c.minimum) << c.id;
        EXPECT_EQ(slider->GetMax(), c.maximum) << c.id;
    }
    auto* notebook = dynamic_cast<wxNotebook*>(Control(kToneMapNotebookId));
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    EXPECT_EQ(Utf8(notebook->GetPageText(0)), "基本设置");
    EXPECT_EQ(Utf8(notebook->GetPageText(1)), "高级");
    EXPECT_EQ(notebook->GetPage(0)->GetId(), kToneMapBasicPageId);
    EXPECT_EQ(notebook->GetPage(1)->GetId(), kToneMapAdvancedPageId);
    std::vector<std::string> statics;
    for (wxWindow* page : {notebook->GetPage(0), notebook->GetPage(1)})
        for (wxWindow* child : page->GetChildren())
            if (child->GetId() == wxID_STATIC)
                statics.push_back(Utf8(child->GetLabel()));
    EXPECT_EQ(statics, (std::vector<std::string>{"压缩:", "亮度:", "半径:", "饱和度:", "对比度:", "投影:", "白色加权:",
                                                 "红色加权:", "绿色加权:", "蓝色加权:"}));
    auto* projection = static_cast<wxChoice*>(Control(kToneMapProjectionId));
    std::vector<std::string> items;
    for (unsigned i = 0; i < projection->GetCount(); ++i)
        items.push_back(Utf8(projection->GetString(i)));
    EXPECT_EQ(items, (std::vector<std::string>{"等距圆柱", "柱面", "墨卡托", "其它"}));
    EXPECT_TRUE(static_cast<wxRadioButton*>(Control(kToneMap8BitsId))->GetValue());
    EXPECT_NE(Control(kToneMapStatusBarId), nullptr);
    EXPECT_NE(Control(kToneMapViewId), nullptr);
    // Image mode: no HDR preview to generate, no gauge before a run, nothing to apply yet.
    EXPECT_FALSE(Control(kToneMapGenerateId)->IsShown());
    EXPECT_FALSE(Control(kToneMapGaugeId)->IsShown());
    EXPECT_FALSE(Enabled(wxID_OK));
    EXPECT_FALSE(Control(kToneMapProjectionId)->IsShown()) << "shown only for a full 360 panorama";
    m_Dialog->GetSettings().SetBool(&m_Dialog->GetSettings().values.fullCircle, true);
    EXPECT_TRUE(Control(kToneMapProjectionId)->IsShown());
    ClickButton(*m_Dialog, wxID_HELP);
    EXPECT_EQ(s_HelpPages, std::vector<std::string>{"tonemapdialog.htm"});
}

struct WeightStep
{
    const char* typed;
    double green, blue;
    int redPosition, greenPosition, bluePosition;
};

TEST_F(ToneMappingDialogTest, TypedWeightsLeaveAPartitionOfOneAndMoveTheSliders)
{
    const TorxToneMapSettings& v = m_Dialog->GetSettings().values;
    const WeightStep steps[] = {
        {"0.5", 0.4589, 0.0411, 50, 46, 4},
        {"1", 0.0, 0.0, 100, 0, 0},
        {"0.4", 0.3, 0.3, 40, 30, 30}, // from nothing: equal halves
    };
    for (const WeightStep& s : steps)
    {
        SCOPED_TRACE(s.typed);
        EXPECT_TRUE(EnterText(Control(kToneMapRedTextId), s.typed).empty());
        EXPECT_DOUBLE_EQ(v.redWeight, std::stod(s.typed));
        EXPECT_NEAR(v.greenWeight, s.green, 1e-12);
        EXPECT_NEAR(v.blueWeight, s.blue, 1e-12);
        EXPECT_EQ(SliderPosition(m_Dialog, kToneMapRedSliderId), s.redPosition);
        EXPECT_EQ(SliderPosition(m_Dialog, kToneMapGreenSliderId), s.greenPosition);
        EXPECT_EQ(SliderPosition(m_Dialog, kToneMapBlueSliderId), s.bluePosition);
    }
    const std::vector<RecordedMessage> refused = EnterText(Control(kToneMapRedTextId), "1.5");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_DOUBLE_EQ(v.redWeight, 0.4);
}

struct ShapeCase
{
    const char* size;
    bool fullCircle;
    int projection;
};

TEST_F(ToneMappingDialogTest, LoadingAHalfAsHighImageMarksAFullPanorama)
{
    ORVEX_REQUIRE_TOOLS("convert");
    TorxToneMapWorkingSettings& settings = m_Dialog->GetSettings();
    const ShapeCase cases[] = {{"200x100", true, 2}, {"200x101", false, 0}, {"201x100", true, 2},
                               {"201x101", true, 2}};
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.size);
        settings.SetBool(&settings.values.fullCircle, false);
        settings.SetInt(&settings.values.projection, 0);
        Load(MakeFloatTiff(m_Folder, std::string(c.size) + ".tif", c.size));
        EXPECT_EQ(settings.values.fullCircle, c.fullCircle);
        EXPECT_EQ(settings.values.projection, c.projection);
        EXPECT_EQ(static_cast<wxCheckBox*>(Control(kToneMapFullCircleId))->GetValue(), c.fullCircle);
        EXPECT_EQ(Control(kToneMapProjectionId)->IsShown(), c.fullCircle);
    }
}

TEST_F(ToneMappingDialogTest, ASmallSourceIsPreviewedAtFullSizeAndFloatPassesUnchanged)
{
    ORVEX_REQUIRE_TOOLS("convert");
    const std::string path = MakeFloatTiff(m_Folder, "small.tif", "64x32");
    Load(path);
    TvkMemBitmap file;
    file.LoadFromFile(wxString::FromUTF8(path), false);
    ASSERT_EQ(file.GetPixelFormat().DataType(), vkpf32BitFloat);
    ASSERT_NE(m_Dialog->GetFullSource(), nullptr);
    EXPECT_TRUE(SamePixels(*m_Dialog->GetFullSource(), file)) << "a float source is not converted";
    EXPECT_TRUE(SamePixels(m_Dialog->GetPreviewSource(), file)) << "used at full size, not resampled";
    EXPECT_TRUE(m_Dialog->GetPreviewSource() != *m_Dialog->GetFullSource()) << "a copy of its own";
    ASSERT_NE(m_Dialog->GetPreviewResult(), nullptr);
    EXPECT_EQ(m_Dialog->GetPreviewResult()->GetWidth(), 64);
    EXPECT_EQ(m_Dialog->GetPreviewResult()->GetHeight(), 32);
}

struct IntegerSourceCase
{
    const char* name;
    std::vector<std::string> options;
    int fullScale;
};

TEST_F(ToneMappingDialogTest, IntegerSourcesAreLinearisedWithGamma2Point2)
{
    ORVEX_REQUIRE_TOOLS("convert");
    const IntegerSourceCase cases[] = {{"rgb8.png", {"-depth", "8"}, 255}, {"rgb16.tif", {"-depth", "16"}, 65535}};
    for (const IntegerSourceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = MakeTestImage(m_Folder, c.name, "40x30", c.options);
        Load(path);
        TvkMemBitmap file;
        file.LoadFromFile(wxString::FromUTF8(path), false);
        TvkMemBitmap& preview = m_Dialog->GetPreviewSource();
        ASSERT_EQ(preview.GetPixelFormat().DataType(), vkpf32BitFloat);
        ASSERT_EQ(preview.GetWidth(), 40);
        ASSERT_EQ(preview.GetHeight(), 30);
        const int samples = 40 * 3;
        file.BeginRead();
        preview.BeginRead();
        for (int y = 0; y < 30; ++y)
        {
            const auto* linear = reinterpret_cast<const float*>(preview.GetLine(y));
            const std::uint8_t* raw = file.GetLine(y);
            for (int i = 0; i < samples; ++i)
            {
                const double v = c.fullScale == 255 ? raw[i] / 255.0
                                                    : reinterpret_cast<const std::uint16_t*>(raw)[i] / 65535.0;
                ASSERT_NEAR(linear[i], std::pow(v, 2.2), 1e-4) << "row " << y << " sample " << i;
            }
        }
        preview.EndRead();
        file.EndRead();
    }
}

TEST_F(ToneMappingDialogTest, ApplyButtonsFollowTheLoadedSourceAndTheSize)
{
    ORVEX_REQUIRE_TOOLS("convert");
    EXPECT_FALSE(Enabled(wxID_OK));
    EXPECT_FALSE(Enabled(kToneMapFitId));
    EXPECT_THROW(m_Dialog->LoadSource(), TvkAbort) << "the chooser cancelled";
    EXPECT_FALSE(Enabled(wxID_OK));
    Load(MakeFloatTiff(m_Folder, "pano.tif", "300x150"));
    EXPECT_TRUE(Enabled(wxID_OK));
    EXPECT_FALSE(Enabled(kToneMapFitId)) << "just fitted";
    const wxSize before = m_Dialog->GetSize();
    m_Dialog->SetSize(before + wxSize(60, 40));
    EXPECT_TRUE(PumpUntil([this] { return Enabled(kToneMapFitId); }, "the fit button after a resize"));
    m_Dialog->RefreshPreview();
    EXPECT_FALSE(Enabled(kToneMapFitId));
}

struct SavedTiffCase
{
    const char* name;
    std::vector<std::string> options;
    int bitsRadio;
    const char* bits;
    const char* samples;
    // The saved image's mean alpha in percent, as ImageMagick reads it (100 without alpha).
    const char* alphaPercent;
};

TEST_F(ToneMappingDialogTest, ApplyWritesAnLzwTiffOfTheChosenDepthAndStays)
{
    ORVEX_REQUIRE_TOOLS("convert", "tiffinfo");
    const SavedTiffCase cases[] = {
        {"rgba.tif", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel", "-depth", "16"},
         kToneMap16BitsId, "Bits/Sample: 16", "Samples/Pixel: 4", "50"},
        {"rgb.tif", {"-depth", "8"}, kToneMap8BitsId, "Bits/Sample: 8", "Samples/Pixel: 3", "100"},
    };
    for (const SavedTiffCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string source = MakeTestImage(m_Folder, c.name, "50x40", c.options);
        Load(source);
        static_cast<wxRadioButton*>(Control(c.bitsRadio))->SetValue(true);
        const std::string output = m_Folder.Native(std::string("mapped-") + c.name);
        m_Presenter.requests.clear();
        m_Presenter.choices = {{wxString::FromUTF8(output)}};
        ClickButton(*m_Dialog, wxID_OK);
        ASSERT_EQ(m_Presenter.requests.size(), 1u);
        const TbqFileDialogRequest& request = m_Presenter.requests[0];
        EXPECT_EQ(Utf8(request.title), "保存色调映射图像");
        EXPECT_EQ(Utf8(request.filter), "TIFF 文件 (*.tif, *.tiff)|*.tiff;*.tif");
        EXPECT_EQ(Utf8(request.fileName), c.name);
        EXPECT_EQ(request.style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        const std::string info = ToolOutput({"tiffinfo", output});
        EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
        EXPECT_NE(info.find(c.bits), std::string::npos) << info;
        EXPECT_NE(info.find(c.samples), std::string::npos) << info;
        EXPECT_NE(info.find("Image Width: 50 Image Length: 40"), std::string::npos) << info;
        // The alpha is carried over as it was, not tone-mapped with the colours.
        EXPECT_EQ(ToolOutput({"convert", output, "-alpha", "extract", "-format", "%[fx:round(mean*100)]", "info:"}),
                  c.alphaPercent);
        EXPECT_TRUE(m_Dialog->IsShown());
    }
}

TEST_F(ToneMappingDialogTest, SettingsFilesRoundTripAndABadFileChangesNothing)
{
    TorxToneMapWorkingSettings& settings = m_Dialog->GetSettings();
    EXPECT_TRUE(EnterText(Control(kToneMapCompressionTextId), "3.5").empty());
    settings.SetBool(&settings.values.dynamicRadius, false);
    const wxString saved = m_Folder.Path("mine.orxhdrparams");
    m_Presenter.choices = {{saved}};
    m_Dialog->SaveSettings();
    ASSERT_EQ(m_Presenter.requests.size(), 1u);
    EXPECT_EQ(Utf8(m_Presenter.requests[0].title), "保存 HDR 设置");
    EXPECT_EQ(Utf8(ReadTextFile(saved, wxConvUTF8)), Utf8(settings.values.Format()));

    // Five words: the rest keeps its values, and the controls show what was read.
    const wxString five = m_Folder.Path("five.orxhdrparams");
    WriteTextFile("1.2 -0.5 0.25 1 0.4", five, wxConvUTF8);
    m_Presenter.choices = {{five}};
    m_Dialog->LoadSettings();
    TorxToneMapSettings expected;
    expected.compressionStrength = 1.2;
    expected.outputGain = -0.5;
    expected.detailScale = 0.25;
    expected.dynamicRadius = true;
    expected.saturation = 0.4;
    EXPECT_EQ(settings.values, expected);
    EXPECT_EQ(Text(kToneMapCompressionTextId), "1.2");
    EXPECT_EQ(SliderPosition(m_Dialog, kToneMapCompressionSliderId), 6);
    EXPECT_EQ(SliderPosition(m_Dialog, kToneMapRadiusSliderId), 25);
    EXPECT_TRUE(static_cast<wxCheckBox*>(Control(kToneMapDynamicRadiusId))->GetValue());

    // A malformed word: one failure, and no field or control moves.
    const wxString bad = m_Folder.Path("bad.orxhdrparams");
    WriteTextFile("2 3 0.75 0 zwei 1", bad, wxConvUTF8);
    m_Presenter.choices = {{bad}};
    EXPECT_THROW(m_Dialog->LoadSettings(), TvkException);
    EXPECT_EQ(settings.values, expected);
    EXPECT_EQ(Text(kToneMapCompressionTextId), "1.2");
    EXPECT_EQ(SliderPosition(m_Dialog, kToneMapRadiusSliderId), 25);
    EXPECT_TRUE(static_cast<wxCheckBox*>(Control(kToneMapDynamicRadiusId))->GetValue());
    EXPECT_TRUE(m_Presenter.messages.empty()) << "the safety net shows the message, not the dialog";

    ClickButton(*m_Dialog, kToneMapDefaultsId);
    EXPECT_EQ(settings.values, TorxToneMapSettings());
    EXPECT_EQ(Text(kToneMapCompressionTextId), "0");
}

// A settings file is taken as written: its weights are not normalised against each other, and
// neither are the defaults' when they replace weights of another proportion.
TEST_F(ToneMappingDialogTest, LoadedAndDefaultWeightsAreTakenAsTheyStand)
{
    TorxToneMapWorkingSettings& settings = m_Dialog->GetSettings();
    TorxToneMapSettings written;
    written.compressionStrength = 1.5;
    written.redWeight = 0.2;
    written.greenWeight = 0.3;
    written.blueWeight = 0.4;
    const wxString file = m_Folder.Path("weights.orxhdrparams");
    WriteTextFile(written.Format(), file, wxConvUTF8);
    m_Presenter.choices = {{file}};
    m_Dialog->LoadSettings();
    EXPECT_EQ(settings.values, written);

    settings.SetDouble(&settings.values.blueWeight, 0.5);
    ClickButton(*m_Dialog, kToneMapDefaultsId);
    EXPECT_EQ(settings.values, TorxToneMapSettings());
}
}
