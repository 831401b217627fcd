// The tone-mapping dialog's controls and the links that tie them to the working settings.
#include "ToneMappingDialog.h"

#include "TbqodChoiceLink.h"
#include "TbqodTextCtrlLink.h"
#include "TorxProjectionTable.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <iterator>

namespace
{
// Every row of the grids has three cells; a lone control sits in the middle one.
void AddLoneControlRow(wxFlexGridSizer* grid, wxWindow* control)
{
    // The two spacers keep the count at three cells; with fewer, later controls would slip into
    // the wrong columns and rows.
    grid->AddSpacer(0);
    grid->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    grid->AddSpacer(0);
}

// Ties a slider to the text field beside it. Both ids must also stand in CreateLinks's table,
// bound to the same field, before the two are paired.
struct SliderStep
{
    int sliderId;
    int textId;
    // A slider holds whole positions only, so the value is position times step: compression at
    // position 50 is 50 * 0.2 = 10, and its ends are -20 and 20. Radius, with 0 to 100 and 0.01,
    // runs from 0 to 1. A changed range in CreateControls changes these limits too.
    double step;
};

// Value per slider position: the slider ranges -100..100 or 0..100 cover these values, and the
// texts beside them take no others: beyond them the tone mapper's logarithmic strengths and
// factors turn the picture black or white.
constexpr SliderStep kSliderSteps[] = {
    {kToneMapCompressionSliderId, kToneMapCompressionTextId, 0.2},
    {kToneMapBrightnessSliderId, kToneMapBrightnessTextId, 0.05},
    {kToneMapRadiusSliderId, kToneMapRadiusTextId, 0.01},
    {kToneMapSaturationSliderId, kToneMapSaturationTextId, 0.02},
    {kToneMapContrastSliderId, kToneMapContrastTextId, 0.02},
    {kToneMapWhiteSliderId, kToneMapWhiteTextId, 0.2},
    {kToneMapRedSliderId, kToneMapRedTextId, 0.01},
    {kToneMapGreenSliderId, kToneMapGreenTextId, 0.01},
    {kToneMapBlueSliderId, kToneMapBlueTextId, 0.01},
};

// A typed weight moves the other two: it is stored once its entry ends, so that a refused entry
// has moved nothing.
constexpr int kWeightTextIds[] = {kToneMapRedTextId, kToneMapGreenTextId, kToneMapBlueTextId};
}

// Adds one full row of three cells: label, slider and text. The slider starts at 0 and the text
// empty; the links made later fill in the real values. Minimum and maximum are slider positions,
// not setting values.
void ToneMappingDialog::AddSliderRow(wxWindow* page, wxFlexGridSizer* grid, const char* label, int sliderId,
                                     int textId, int minimum, int maximum)
{
    grid->Add(new wxStaticText(page, wxID_STATIC, TranslateUtf8(label)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // Widths are given in dialog units and converted by the page, so they follow its font. The
    // height of -1 leaves that to the control.
    grid->Add(new wxSlider(page, sliderId, 0, minimum, maximum, wxDefaultPosition,
                           wxSize(page->ConvertDialogToPixels(wxSize(100, -1)).GetWidth(), -1)),
              0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // wxTE_PROCESS_ENTER makes Enter reach the field as an event of its own instead of pressing
    // the dialog's default button.
    grid->Add(new wxTextCtrl(page, textId, "", wxDefaultPosition,
                             wxSize(page->ConvertDialogToPixels(wxSize(40, -1)).GetWidth(), -1), wxTE_PROCESS_ENTER),
              0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
}

// Makes the controls of both modes; Create hides those the chosen mode doesn't use, which is why
// the buttons and the second grid are kept in members. Nothing here reads the settings:
// CreateLinks does that afterwards and finds the controls by id.
void ToneMappingDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_View = new TvkBitmapScrollBox(this, kToneMapViewId, wxDefaultPosition, ConvertDialogToPixels(wxSize(99, 92)),
                                    wxBORDER_NONE);
    // The view alone has a proportion of 1 in the vertical sizer, so it takes all the extra height
    // when the dialog grows.
    top->Add(m_View, 1, wxEXPAND | wxALL, 2);

    m_ButtonRow = new wxBoxSizer(wxHORIZONTAL);
    m_LoadSourceButton = new wxButton(this, kToneMapLoadSourceId, TranslateUtf8("加载源图像(&U)..."));
    m_FitButton = new wxButton(this, kToneMapFitId, TranslateUtf8("调整大小到适合(&R)"));
    m_GenerateButton = new wxButton(this, kToneMapGenerateId, TranslateUtf8("生成 HDR 预览(&G)"));
    for (wxButton* button : {m_LoadSourceButton, m_FitButton, m_GenerateButton})
        m_ButtonRow->Add(button, 0, wxALL, 2);
    top->Add(m_ButtonRow, 0, wxEXPAND);

    auto* notebook = new wxNotebook(this, kToneMapNotebookId);
    // The pages are children of the notebook, and the controls are children of their page, so each
    // moves and hides with its tab.
    auto* basic = new wxPanel(notebook, kToneMapBasicPageId);
    auto* basicRow = new wxBoxSizer(wxHORIZONTAL);
    m_FirstGrid = new wxFlexGridSizer(3);
    AddSliderRow(basic, m_FirstGrid, "压缩:", kToneMapCompressionSliderId, kToneMapCompressionTextId, -100, 100);
    AddSliderRow(basic, m_FirstGrid, "亮度:", kToneMapBrightnessSliderId, kToneMapBrightnessTextId, -100, 100);
    AddSliderRow(basic, m_FirstGrid, "半径:", kToneMapRadiusSliderId, kToneMapRadiusTextId, 0, 100);
    AddLoneControlRow(m_FirstGrid, new wxCheckBox(basic, kToneMapDynamicRadiusId, TranslateUtf8("动态半径调整")));
    basicRow->Add(m_FirstGrid, 0, wxALL, 4);
    // Held in a member because Create and UpdateControls hide and show single rows of it, each
    // named by one control in that row. This needs exactly three cells in each row.
    m_SecondGrid = new wxFlexGridSizer(3);
    AddSliderRow(basic, m_SecondGrid, "饱和度:", kToneMapSaturationSliderId, kToneMapSaturationTextId, -100, 100);
    AddSliderRow(basic, m_SecondGrid, "对比度:", kToneMapContrastSliderId, kToneMapContrastTextId, 0, 100);
    m_SecondGrid->Add(new wxStaticText(basic, kToneMapOutputLabelId, TranslateUtf8("输出:")), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // wxRB_GROUP opens the group and the next button joins it, so the two must be made one
    // directly after the other.
    m_8Bits = new wxRadioButton(basic, kToneMap8BitsId, "8 bits", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_16Bits = new wxRadioButton(basic, kToneMap16BitsId, "16 bits");
    // The two buttons have no entry in the table of CreateLinks, so their starting state is set
    // here.
    m_8Bits->SetValue(true);
    m_SecondGrid->Add(m_8Bits, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_SecondGrid->Add(m_16Bits, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    AddLoneControlRow(m_SecondGrid, new wxCheckBox(basic, kToneMapFullCircleId, TranslateUtf8("360°全景图")));
    m_SecondGrid->Add(new wxStaticText(basic, wxID_STATIC, TranslateUtf8("投影:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // The items stand for the projection codes 2, 1 and 7, then any other.
    const wxString projections[] = {GetProjectionDisplayName(2, false), GetProjectionDisplayName(1, false),
                                    GetProjectionDisplayName(7, false), TranslateUtf8("其它")};
    // The order of the items must match the list given to SetChoiceValues in CreateLinks, since
    // the setting holds a code and the control only a position.
    m_ProjectionChoice = new wxChoice(basic, kToneMapProjectionId, wxDefaultPosition, wxDefaultSize,
                                      static_cast<int>(std::size(projections)), projections);
    m_SecondGrid->Add(m_ProjectionChoice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // Fills the third cell, so that the row is complete when UpdateControls hides or shows it.
    m_SecondGrid->AddSpacer(0);
    basicRow->Add(m_SecondGrid, 0, wxALL, 4);
    basic->SetSizer(basicRow);
    notebook->AddPage(basic, TranslateUtf8("基本设置"));

    auto* advanced = new wxPanel(notebook, kToneMapAdvancedPageId);
    // Needs no member, since no row of this page is hidden later.
    auto* advancedGrid = new wxFlexGridSizer(3);
    AddSliderRow(advanced, advancedGrid, "白色加权:", kToneMapWhiteSliderId, kToneMapWhiteTextId, -100, 100);
    AddSliderRow(advanced, advancedGrid, "红色加权:", kToneMapRedSliderId, kToneMapRedTextId, 0, 100);
    AddSliderRow(advanced, advancedGrid, "绿色加权:", kToneMapGreenSliderId, kToneMapGreenTextId, 0, 100);
    AddSliderRow(advanced, advancedGrid, "蓝色加权:", kToneMapBlueSliderId, kToneMapBlueTextId, 0, 100);
    auto* advancedBox = new wxBoxSizer(wxVERTICAL);
    advancedBox->Add(advancedGrid, 0, wxALL, 4);
    advanced->SetSizer(advancedBox);
    notebook->AddPage(advanced, TranslateUtf8("高级"));
    top->Add(notebook, 0, wxEXPAND | wxALL, 2);

    m_BottomRow = new wxBoxSizer(wxHORIZONTAL);
    m_Gauge = new wxGauge(this, kToneMapGaugeId, 100);
    // Starts hidden, as no run is going yet; UpdateControls shows it while the worker runs.
    m_Gauge->Hide();
    m_BottomRow->Add(m_Gauge, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // Keeps the buttons at the right edge while the gauge is hidden. When the gauge shows, it and
    // the spacer have equal proportions and share the free width.
    m_BottomRow->AddStretchSpacer();
    m_BottomRow->Add(new wxButton(this, kToneMapSaveSettingsId, TranslateUtf8("保存设置(&S)...")), 0, wxALL, 2);
    m_BottomRow->Add(new wxButton(this, kToneMapLoadSettingsId, TranslateUtf8("加载设置(&L)...")), 0, wxALL, 2);
    m_BottomRow->Add(new wxButton(this, kToneMapDefaultsId, TranslateUtf8("默认(&D)")), 0, wxALL, 2);
    // The standard ids matter: wxDialog closes on wxID_CANCEL by itself, while wxID_OK goes to
    // OnOK first. Create changes both labels in image mode.
    m_CancelButton = new wxButton(this, wxID_CANCEL, TranslateUtf8("取消(&C)"));
    m_OkButton = new wxButton(this, wxID_OK, TranslateUtf8("确定"));
    m_BottomRow->Add(m_CancelButton, 0, wxALL, 2);
    m_BottomRow->Add(m_OkButton, 0, wxALL, 2);
    m_BottomRow->Add(new wxButton(this, wxID_HELP, TranslateUtf8("帮助")), 0, wxALL, 2);
    top->Add(m_BottomRow, 0, wxEXPAND);
    top->Add(new wxStatusBar(this, kToneMapStatusBarId, 0), 0, wxEXPAND);
    SetSizer(top);
}

// Must run after CreateControls, because the links look up the controls by id, and only once,
// because the destructor removes a single listener.
void ToneMappingDialog::CreateLinks()
{
    // The table takes addresses inside m_Settings, a member of the dialog, so they hold until the
    // dialog goes. The same addresses arrive as keys in OnSettingsChanged.
    TorxToneMapSettings& v = m_Settings.values;
    // A slider and its text are two entries on one field, so a change made in either shows in the
    // other. The entries carry no ranges of their own; the limits of the texts come from the
    // pairing below.
    const TbqodControlTableEntry table[] = {
        {kToneMapCompressionSliderId, &v.compressionStrength, bqodDouble},
        {kToneMapCompressionTextId, &v.compressionStrength, bqodDouble},
        {kToneMapBrightnessSliderId, &v.outputGain, bqodDouble},
        {kToneMapBrightnessTextId, &v.outputGain, bqodDouble},
        {kToneMapRadiusSliderId, &v.detailScale, bqodDouble},
        {kToneMapRadiusTextId, &v.detailScale, bqodDouble},
        {kToneMapDynamicRadiusId, &v.dynamicRadius, bqodBool},
        {kToneMapSaturationSliderId, &v.saturation, bqodDouble},
        {kToneMapSaturationTextId, &v.saturation, bqodDouble},
        {kToneMapContrastSliderId, &v.finalFilterAmount, bqodDouble},
        {kToneMapContrastTextId, &v.finalFilterAmount, bqodDouble},
        {kToneMapFullCircleId, &v.fullCircle, bqodBool},
        {kToneMapProjectionId, &v.projection, bqodInt},
        {kToneMapWhiteSliderId, &v.adaptationCeiling, bqodDouble},
        {kToneMapWhiteTextId, &v.adaptationCeiling, bqodDouble},
        {kToneMapRedSliderId, &v.redWeight, bqodDouble},
        {kToneMapRedTextId, &v.redWeight, bqodDouble},
        {kToneMapGreenSliderId, &v.greenWeight, bqodDouble},
        {kToneMapGreenTextId, &v.greenWeight, bqodDouble},
        {kToneMapBlueSliderId, &v.blueWeight, bqodDouble},
        {kToneMapBlueTextId, &v.blueWeight, bqodDouble},
    };
    CreateControlLinks(m_Links, table, static_cast<int>(std::size(table)), this, &m_Settings, nullptr);
    m_Settings.AddListener(nullptr, &ToneMappingDialog::SettingsChanged, this);
    // The pairing searches m_Links by id, so the links have to exist already.
    for (const SliderStep& slider : kSliderSteps)
        PairSliderWithText(m_Links, slider.sliderId, slider.textId, slider.step);
    // The result of the search is used without a check and cast to a text link, so each of these
    // ids must stay in the table and belong to a text control.
    for (const int weight : kWeightTextIds)
        static_cast<TbqodTextCtrlLink*>(FindControlLinkById(m_Links, weight))->SetTransferWhileTyping(false);
    // One code for each item in order: choosing the second item stores 1, and the last, for other
    // projections, stores 0. An item added to the choice needs its code added at the same place
    // here.
    static_cast<TbqodChoiceLink*>(FindControlLinkById(m_Links, kToneMapProjectionId))->SetChoiceValues({2, 1, 7, 0});
}
