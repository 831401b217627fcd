// The texts beside the sliders of the tone-mapping and exposure-fusion dialogs take the values
// their sliders cover: each text refused outside them, or as no finite number, in a showing of
// its own ended with OK; the settings OK hands on are those from before, the tone mapper's
// three weights, which move each other, included.
#include "FusePreviewDialog.h"
#include "NumberFieldRefusals.h"
#include "ToneMappingDialog.h"
#include "TorxDataUnit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
enum class SliderDialog
{
    ToneMapping,
    Fusion,
};

struct SliderText
{
    SliderDialog dialog;
    NumberFieldRange range;
};

std::vector<SliderText> SliderTexts()
{
    const std::string atLeastZero = "值应该不少于 0";
    const std::string atMostOne = "值应该不大于 1";
    return {
        {SliderDialog::ToneMapping, {kToneMapCompressionTextId, "", "-21", "值应该不少于 -20", "99999", "值应该不大于 20"}},
        {SliderDialog::ToneMapping, {kToneMapBrightnessTextId, "", "-5.5", "值应该不少于 -5", "6", "值应该不大于 5"}},
        {SliderDialog::ToneMapping, {kToneMapRadiusTextId, "", "-0.1", atLeastZero, "1.5", atMostOne}},
        {SliderDialog::ToneMapping, {kToneMapSaturationTextId, "", "-3", "值应该不少于 -2", "2.5", "值应该不大于 2"}},
        {SliderDialog::ToneMapping, {kToneMapContrastTextId, "", "-1", atLeastZero, "3", "值应该不大于 2"}},
        {SliderDialog::ToneMapping, {kToneMapWhiteTextId, "", "-21", "值应该不少于 -20", "100", "值应该不大于 20"}},
        {SliderDialog::ToneMapping, {kToneMapRedTextId, "", "-0.5", atLeastZero, "1.5", atMostOne}},
        {SliderDialog::ToneMapping, {kToneMapGreenTextId, "", "-1", atLeastZero, "10", atMostOne}},
        {SliderDialog::ToneMapping, {kToneMapBlueTextId, "", "-0.01", atLeastZero, "1.01", atMostOne}},
        {SliderDialog::Fusion, {kFuseBrightnessTextId, "", "-0.1", atLeastZero, "1.1", atMostOne}},
        {SliderDialog::Fusion, {kFuseWidthTextId, "", "-0.5", atLeastZero, "2", atMostOne}},
        {SliderDialog::Fusion, {kFuseReduceTextId, "", "-0.1", atLeastZero, "4.01", "值应该不大于 4"}},
        {SliderDialog::Fusion, {kFuseLiftTextId, "", "-1", atLeastZero, "44", "值应该不大于 4"}},
    };
}

std::vector<NumberFieldRange> RangesOf(SliderDialog dialog)
{
    std::vector<NumberFieldRange> ranges;
    for (const SliderText& text : SliderTexts())
        if (text.dialog == dialog)
            ranges.push_back(text.range);
    return ranges;
}

class SliderTextRefusalsTest : public DialogFixture
{
protected:
    void TearDown() override
    {
        for (wxDialog* dialog : m_Dialogs)
            dialog->Destroy();
        PumpPending();
        m_Top.reset();
        DialogFixture::TearDown();
    }

    std::optional<ScopedTopFrame> m_Top;
    std::vector<wxDialog*> m_Dialogs;
};

TEST_F(SliderTextRefusalsTest, RefusedNumbersLeaveTheSettingsAsTheyWere)
{
    m_Top.emplace();
    const long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;
    // With a project: OK takes the settings for it.
    auto* toneMapping = new ToneMappingDialog;
    m_Dialogs.push_back(toneMapping);
    toneMapping->Create(m_Top->Get(), m_Unit.get(), &m_Unit->GetProject(), kToneMappingDialogId, "tone mapping",
                        wxDefaultPosition, wxDefaultSize, style);
    ExpectRefusalsKeep(*toneMapping, RangesOf(SliderDialog::ToneMapping), wxID_OK,
                       [toneMapping] { return toneMapping->GetSettings().values; });
    auto* fusion = new fusepreviewdialog;
    m_Dialogs.push_back(fusion);
    fusion->Create(m_Top->Get(), m_Unit.get(), kFusePreviewId, "fusion", wxDefaultPosition, wxSize(400, 300), style);
    ExpectRefusalsKeep(*fusion, RangesOf(SliderDialog::Fusion), wxID_OK,
                       [fusion] { return fusion->GetSettings().values; });
}
}
