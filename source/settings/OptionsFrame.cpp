// The preferences dialog: its rows of option controls, the reset of the warnings and applying.
#include "OptionsFrame.h"

#include "TbqConfig.h"
#include "TbqConfigControlLink.h"
#include "TbqConfigLinkSet.h"
#include "TbqValueLimits.h"
#include "TorxDataUnit.h"
#include "TorxOptionDefaults.h"
#include "TorxTranslateUtf8.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(OptionsFrame, wxDialog);

namespace
{
// The main window's options without a registered default; they read as false, 0 or empty.
constexpr std::pair<const char*, int> kWindowOptions[] = {
    {"ShowScriptOptimizer", TbqVariant::Bool},
    {"ShowScriptPreview", TbqVariant::Bool},
    {"ShowScriptStitch", TbqVariant::Bool},
    {"AutoAddAndLinkWithLessThan3CPs", TbqVariant::Bool},
    {"HideCPZoomerWhenMouseOutside", TbqVariant::Bool},
    {"AutoPanoApp", TbqVariant::String},
    {"CPScrollBoxShowStatus", TbqVariant::Bool},
    {"DisableSIMD", TbqVariant::Bool},
    {"CPTabSplitterHeight", TbqVariant::Int},
    {"__DEBUG", TbqVariant::Bool},
};

// What "reset all warnings" turns on again.
constexpr const char* kWarningKeys[] = {
    "WarnHVCPWrongSettings",      "WarnSendBatchStitcherCloseProject", "WarnSendBatchStitcherTempProject",
    "WarnStitchControlPointsModified", "WarnStitchTIFF2GB",          "WarnStitchPSD2GB",
    "WarnStitchTIFF4GB",          "WarnStitchPSD4GB",                  "WarnAlignImagesMissingCPS",
};

// The range each number option can work with; a value outside it is refused like a text that
// is no number. An option missing here takes every whole number of 32 bits or every finite
// number: the control-point budget (0 or less: no limit) and the list height, which the page
// holds between its smallest and its room.
struct OptionRange
{
    const char* key;
    double lowest;
    double highest;
    bool hasHighest = true;
};

constexpr int kLargestColour = 0xFFFFFF;

constexpr OptionRange kOptionRanges[] = {
    // 0 none, 1 menu and tool help, 2 and above also the tooltips.
    {"ToolTipMode", 0, 0, false},
    // The magnifier: its area in bitmap pixels and its magnification (the views' largest zoom).
    {"CPZoomerWidth", 1, 1000},
    {"CPZoomerHeight", 1, 1000},
    {"CPZoomerZoom", 1, 20},
    // The zoom codes of the control-point page's choice.
    {"CPZoom", -20, 20},
    {"CPZoomAutoContrastAmount", 0, 100},
    {"CPMaxTabRows", 1, 100},
    {"PanoEditorMaxTabRows", 1, 100},
    // The pattern matching: half the block's side, the search radius and the score in percent.
    {"CPAutoBlockSize1", 1, 100},
    {"CPAutoDeviation1", 0, 1000},
    {"CPAutoThreshold1", 0, 100},
    {"PanoEditorWindowColor", 0, kLargestColour},
    {"PanoEditorPanoBackgroundColor", 0, kLargestColour},
    {"CPGeneratorNumCPsPerImagePair", 1, 10000},
    // Focal lengths in millimetres, the gap between the shots of a series in seconds.
    {"AssumeFisheyeMaxFocalLength", 0, 0, false},
    {"AssumeFisheyeMaxEquivFocalLength", 0, 0, false},
    {"AssumeFisheyeMaxMultiplier", 0, 0, false},
    {"AutoAddRelatedImagesThreshold", 0, 0, false},
    // -1 (and 0): one per processor.
    {"NumThreads", -1, 1024},
    {"MaxRamPercentage", 1, 100},
    {"MaxDiskConcurrency", -1, 1024},
    // The PhiloSphere dialog's own limits: at least 100, less than 25000.
    {"PhiloSphereWidth", 100, 24999},
    {"PhiloSphereJPEGQuality", 0, 100},
    {"CrashReportPort", 1, 65535},
    {"UpdateCheckPort", 1, 65535},
    {"LicenseAcceptedVersion", 0, 0, false},
};

void ApplyRange(const wxString& key, TbqConfigLinkDef& link)
{
    for (const OptionRange& range : kOptionRanges)
    {
        if (key != range.key)
            continue;
        link.lowerLimit = range.lowest;
        link.hasLowerLimit = true;
        link.lowerLimitInclusive = true;
        link.upperLimit = range.highest;
        link.hasUpperLimit = range.hasHighest;
        link.upperLimitInclusive = true;
        link.namesRange = true;
    }
}

struct OptionRow
{
    wxString key;
    int kind; // TbqVariant::Kind
};

std::vector<OptionRow> OptionRows()
{
    std::vector<OptionRow> rows;
    for (const TorxOptionDefault& option : GetRegisteredOptionDefaults())
        rows.push_back({wxString::FromUTF8(option.key), option.value.GetKind()});
    for (const auto& [key, kind] : kWindowOptions)
    {
        const wxString name = wxString::FromUTF8(key);
        if (std::none_of(rows.begin(), rows.end(), [&](const OptionRow& row) { return row.key == name; }))
            rows.push_back({name, kind});
    }
    return rows;
}

int LinkKind(int variantKind)
{
    switch (variantKind)
    {
    case TbqVariant::Bool:
        return bqclCheckBox;
    case TbqVariant::Int:
        return bqclInteger;
    case TbqVariant::Double:
        return bqclNumber;
    default:
        return bqclText;
    }
}
}

std::vector<wxString> GetOptionsFrameKeys()
{
    std::vector<wxString> keys;
    for (const OptionRow& row : OptionRows())
        keys.push_back(row.key);
    return keys;
}

OptionsFrame::OptionsFrame() = default;

OptionsFrame::OptionsFrame(wxWindow* parent, TorxDataUnit* dataUnit)
    : wxDialog(parent, kOptionsFrameId, TranslateUtf8("选项"), wxDefaultPosition, wxSize(600, 600),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_DataUnit(dataUnit)
{
    CreateControls();
    m_FormPos.Attach(this, &dataUnit->GetConfig(), TranslateUtf8("选项"), true, false);
    m_FormPos.Restore();
}

OptionsFrame::~OptionsFrame() = default;

void OptionsFrame::CreateControls()
{
    auto* scrolled = new wxScrolledWindow(this, wxID_ANY);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->AddGrowableCol(1);
    const std::vector<OptionRow> rows = OptionRows();
    std::vector<TbqConfigLinkDef> links;
    // The link table keeps the keys' UTF-8 forms alive until the links are built.
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const OptionRow& row = rows[i];
        const int id = kOptionsFirstControlId + static_cast<int>(i);
        grid->Add(new wxStaticText(scrolled, wxID_STATIC, row.key), 0, wxALIGN_CENTER_VERTICAL);
        wxWindow* control = row.kind == TbqVariant::Bool
                                ? static_cast<wxWindow*>(new wxCheckBox(scrolled, id, "", wxDefaultPosition,
                                                                        wxDefaultSize, 0, wxDefaultValidator, row.key))
                                : new wxTextCtrl(scrolled, id, "", wxDefaultPosition, wxDefaultSize, 0,
                                                 wxDefaultValidator, row.key);
        grid->Add(control, 0, wxEXPAND);
        keys.push_back(row.key.utf8_string());
        links.push_back({id, keys.back().c_str(), LinkKind(row.kind)});
        ApplyRange(row.key, links.back());
    }
    scrolled->SetSizer(grid);
    scrolled->SetScrollRate(0, 10);

    m_ResetWarnings = new wxCheckBox(this, kOptionsResetWarningsId, TranslateUtf8("重置所有警告"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, TranslateUtf8("确定")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, TranslateUtf8("取消(&C)")), 0, wxALL, 5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(scrolled, 1, wxEXPAND | wxALL, 5);
    sizer->Add(m_ResetWarnings, 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(sizer);
    Layout();

    m_Links = std::make_unique<TbqConfigLinkSet>(m_DataUnit->GetConfig());
    m_Links->AddLinks(links.data(), static_cast<int>(links.size()), scrolled);
    Bind(wxEVT_BUTTON, &OptionsFrame::OnOk, this, wxID_OK);
}

void OptionsFrame::ApplySettings()
{
    m_Links->TransferFromControls();
    if (m_ResetWarnings->GetValue())
    {
        TbqConfig& config = m_DataUnit->GetConfig();
        for (const char* key : kWarningKeys)
            config.SetValue(key, true);
    }
    // The position is kept with the other values, so a cancelled dialog writes nothing.
    m_FormPos.Save();
}

void OptionsFrame::OnOk(wxCommandEvent&)
{
    // Every entry is checked before any is stored: a dialog that cannot be applied whole
    // stays open on the entry to mend.
    wxString error;
    if (TbqConfigControlLink* invalid = m_Links->FindInvalidLink(error))
    {
        // The message, and the entry showing its value from before again, selected for the
        // user to mend.
        invalid->TransferFromControl(true, false, true);
        FocusForMending(invalid->GetControl());
        return;
    }
    ApplySettings();
    EndModal(wxID_OK);
}

void ShowOptionsFrame(TorxDataUnit* dataUnit, wxWindow* parent)
{
    OptionsFrame dialog(parent, dataUnit);
    dialog.ShowModal();
}
