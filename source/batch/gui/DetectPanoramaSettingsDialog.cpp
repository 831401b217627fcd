// The panorama detection settings dialog: its rows, links, the rows shown per mode and the
// folder chooser.
#include "DetectPanoramaSettingsDialog.h"

#include "TbqFileDialogRequest.h"
#include "TbqMessageBoxes.h"
#include "TbqWindowControls.h"
#include "TorxControlState.h"
#include "TorxDataUnit.h"
#include "TorxTranslateUtf8.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Lets wxWidgets create the class by name, which needs a default constructor; the window itself is
// therefore made in a second step, by Create.
wxIMPLEMENT_DYNAMIC_CLASS(DetectPanoramaSettingsDialog, wxDialog);

namespace
{
constexpr int kBorder = 5;
constexpr int kNumberWidth = 50;
constexpr int kFolderWidth = 400;

// Labels nobody looks up share wxID_STATIC. A label with its own id is the handle by which
// UpdateControls finds it or its row.
wxStaticText* Label(wxWindow* parent, const char* text, int id = wxID_STATIC)
{
    return new wxStaticText(parent, id, TranslateUtf8(text));
}

// The box starts empty and its height of -1 means the toolkit's default. It asks to receive Enter
// as a text event of its own.
wxTextCtrl* NumberBox(wxWindow* parent, int id)
{
    return new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(kNumberWidth, -1), wxTE_PROCESS_ENTER);
}
}

// The listener goes first, so nothing that happens while the links are deleted can call back into
// the dying dialog. The child controls still exist here; the base class destroys them afterwards.
DetectPanoramaSettingsDialog::~DetectPanoramaSettingsDialog()
{
    m_Record.RemoveListener(nullptr, &RecordChanged, this);
    DeleteControlLinks(m_Links);
}

// Order matters: the links look up controls by id, so the controls come first, and the first
// UpdateControls call is explicit because the listener reports only later changes. The data unit
// must not be null, as its configuration is used here.
bool DetectPanoramaSettingsDialog::Create(wxWindow* parent, TorxDataUnit* dataUnit, wxWindowID id,
                                          const wxString& title, const wxPoint& position, const wxSize& size,
                                          long style)
{
    m_DataUnit = dataUnit;
    if (!wxDialog::Create(parent, id, title, position, size, style, "dialog"))
        return false;
    CreateControls();
    // Fits the window to its contents and makes that the least size, so the size passed in does
    // not last.
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "DetectPanoramaSettings", true, true);
    // Comes after the centring, which would otherwise move a restored window again.
    m_FormPos.Restore();

    // The links hold the addresses of these fields, so the record must outlive them and its
    // settings must stay in place.
    TorxBatchFinderSettings& s = m_Record.settings;
    const TbqodControlTableEntry table[] = {
        {kDetectModeId, &s.mode, bqodInt},
        {kDetectSourceFolderId, &s.sourceFolder, bqodString},
        {kDetectImagesId, &s.numImagesPerProject, bqodInt, 1, true, true},
        {kDetectSecondsId, &s.secondsBetweenShots, bqodInt, 0, true, true},
        {kDetectMinFocalLengthId, &s.minFocalLength, bqodDouble, 0, true, true},
        {kDetectMaxFocalLengthId, &s.maxFocalLength, bqodDouble, 0, true, true},
        {kDetectSameFocalLengthId, &s.sameFocalLength, bqodBool},
        {kDetectSameExposureTimeId, &s.sameExposureTime, bqodBool},
        {kDetectSameApertureId, &s.sameAperture, bqodBool},
        {kDetectSameIsoId, &s.sameIso, bqodBool},
    };
    CreateControlLinks(m_Links, table, static_cast<int>(std::size(table)), this, &m_Record, nullptr);
    // No bound: an empty box.
    for (const int focal : {kDetectMinFocalLengthId, kDetectMaxFocalLengthId})
        if (TbqodControlLink* link = FindControlLinkById(m_Links, focal))
            link->SetBlankValue(-1);

    // The arguments must match those in the destructor, or the listener would not be removed.
    m_Record.AddListener(nullptr, &RecordChanged, this);
    UpdateControls();
    return true;
}

// Lays out a grid of two columns, label and control, one row per setting, with the buttons below.
// All rows are made here whatever the mode; UpdateControls hides those not needed.
void DetectPanoramaSettingsDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_Grid = new wxFlexGridSizer(2, 0, 0);
    m_Grid->AddGrowableCol(1);
    const int labelFlags = wxALIGN_CENTER_VERTICAL | wxALL;
    // Takes either a control or a sizer: the sizer is used only when the control is null. Sizer
    // rows expand, which lets the folder box widen with the dialog.
    auto row = [&](wxStaticText* label, wxWindow* control, wxSizer* sizer) {
        m_Grid->Add(label, 0, labelFlags, kBorder);
        if (control)
            m_Grid->Add(control, 0, wxALL, kBorder);
        else
            m_Grid->Add(sizer, 0, wxEXPAND | wxALL, kBorder);
    };

    // An entry's position is the mode's stored value, 0, 1 or 2, which UpdateControls compares
    // against, so the order of the texts must not change.
    auto* mode = new wxChoice(this, kDetectModeId);
    for (const char* item : {"每个文件夹一个全景图", "每个文件夹多个全景图/以一个固定的图像数目", "图像组大约拍摄于同一时间"})
        mode->Append(TranslateUtf8(item));
    row(Label(this, "方式:"), mode, nullptr);

    auto* folder = new wxBoxSizer(wxHORIZONTAL);
    folder->Add(new wxTextCtrl(this, kDetectSourceFolderId, "", wxDefaultPosition, wxSize(kFolderWidth, -1),
                               wxTE_PROCESS_ENTER),
                1, wxALIGN_CENTER_VERTICAL);
    folder->Add(new wxButton(this, kDetectBrowseId, TranslateUtf8("浏览...")), 0, wxLEFT, kBorder);
    row(Label(this, "源文件夹:"), nullptr, folder);

    auto* images = new wxBoxSizer(wxHORIZONTAL);
    images->Add(NumberBox(this, kDetectImagesId), 0, wxALIGN_CENTER_VERTICAL);
    images->Add(Label(this, "或更多", kDetectOrMoreId), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kBorder);
    row(Label(this, "每个全影图的图像数目:", kDetectImagesLabelId), nullptr, images);

    auto* seconds = new wxBoxSizer(wxHORIZONTAL);
    seconds->Add(NumberBox(this, kDetectSecondsId), 0, wxALIGN_CENTER_VERTICAL);
    seconds->Add(Label(this, "秒"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kBorder);
    row(Label(this, "拍摄之间的最大时间差:", kDetectSecondsLabelId), nullptr, seconds);

    auto* focal = new wxBoxSizer(wxHORIZONTAL);
    focal->Add(NumberBox(this, kDetectMinFocalLengthId), 0, wxALIGN_CENTER_VERTICAL);
    focal->Add(Label(this, "到"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, kBorder);
    focal->Add(NumberBox(this, kDetectMaxFocalLengthId), 0, wxALIGN_CENTER_VERTICAL);
    focal->Add(Label(this, "mm (包含)"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kBorder);
    row(Label(this, "焦距:", kDetectFocalLengthLabelId), nullptr, focal);

    const std::pair<int, const char*> checks[] = {
        {kDetectSameFocalLengthId, "仅相同焦距的图像"},
        {kDetectSameExposureTimeId, "仅相同曝光时间的图像"},
        {kDetectSameApertureId, "仅相同光圈的图像"},
        {kDetectSameIsoId, "仅相同 ISO 值的图像"},
    };
    // The blank label fills the first column. Without it the check box would land there and shift
    // every later cell by one.
    for (const auto& [id, text] : checks)
    {
        auto* box = new wxCheckBox(this, id, TranslateUtf8(text));
        box->SetValue(false);
        row(Label(this, " "), box, nullptr);
    }
    top->Add(m_Grid, 1, wxEXPAND | wxALL, kBorder);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, kDetectOkId, TranslateUtf8("确定"));
    buttons->Add(ok, 0, wxALL, kBorder);
    buttons->Add(new wxButton(this, kDetectCancelId, TranslateUtf8("取消(&C)")), 0, wxALL, kBorder);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, kBorder);
    ok->SetDefault();
    // The buttons have ids of their own instead of wxID_OK and wxID_CANCEL, so the toolkit must be
    // told which one Escape stands for.
    SetEscapeId(kDetectCancelId);
    SetSizer(top);

    Bind(wxEVT_BUTTON, &DetectPanoramaSettingsDialog::OnBrowseFolder, this, kDetectBrowseId);
    Bind(wxEVT_BUTTON, &DetectPanoramaSettingsDialog::OnEndButton, this, kDetectOkId);
    Bind(wxEVT_BUTTON, &DetectPanoramaSettingsDialog::OnEndButton, this, kDetectCancelId);
}

// A plain function, as the record calls back with only a pointer. The cast holds because Create
// registers this same dialog type.
void DetectPanoramaSettingsDialog::RecordChanged(void* dialog, const void*)
{
    static_cast<DetectPanoramaSettingsDialog*>(dialog)->UpdateControls();
}

// Mode 0 leaves only the mode and folder rows, mode 1 adds the number of images, and mode 2 shows
// all nine rows and the "or more" label. Runs on each change of the record.
void DetectPanoramaSettingsDialog::UpdateControls()
{
    const TorxBatchFinderSettings& s = m_Record.settings;
    bool rowsChanged = ShowFlexGridSizerRow(this, m_Grid, s.mode != 0, kDetectImagesLabelId);
    if (wxWindow* orMore = FindWindow(kDetectOrMoreId))
        rowsChanged |= orMore->Show(s.mode == 2);
    // The |= always makes the call; a short-circuiting || would leave the remaining rows untouched
    // after the first change. The check box rows are found by the box's id, since their labels
    // have none of their own.
    for (const int label : {kDetectSecondsLabelId, kDetectFocalLengthLabelId, kDetectSameFocalLengthId,
                            kDetectSameExposureTimeId, kDetectSameApertureId, kDetectSameIsoId})
        rowsChanged |= ShowFlexGridSizerRow(this, m_Grid, s.mode == 2, label);
    // The dialog shrinks and grows with its rows, and only then: a value typed into a box is
    // no reason to lay the window out again.
    if (rowsChanged)
    {
        // The least size of the fuller mode would keep the window from shrinking.
        SetMinSize(wxDefaultSize);
        GetSizer()->Layout();
        GetSizer()->SetSizeHints(this);
    }
    // Trim changes the string it is called on, so the test for a blank folder works on a copy and
    // the user's text stays as typed.
    const bool folderGiven = !wxString(s.sourceFolder).Trim(true).Trim(false).empty();
    SetControlState(this, kDetectOkId, true, folderGiven && wxDirExists(s.sourceFolder), false, false);
}

// Stores the chosen folder through the record, not by plain assignment, so that the text box and
// the OK button follow. Cancelling the chooser changes nothing.
void DetectPanoramaSettingsDialog::OnBrowseFolder(wxCommandEvent&)
{
    TbqFolderDialogRequest request;
    request.parent = this;
    request.prompt = TranslateUtf8("选定源图像文件夹:");
    request.folder = m_Record.settings.sourceFolder;
    request.name = "wxDirCtrl";
    wxString folder;
    if (PresentFolderDialog(request, folder))
        m_Record.SetString(&m_Record.settings.sourceFolder, folder);
}

// Serves both buttons: the pressed button's id becomes the result of ShowModal, 5100 for OK and
// 5101 for cancel.
void DetectPanoramaSettingsDialog::OnEndButton(wxCommandEvent& event)
{
    EndModal(event.GetId());
}

bool ShowDetectPanoramaSettingsDialog(wxWindow* parent, TorxBatchFinderSettings& settings, TorxDataUnit* dataUnit)
{
    // On the heap because Destroy, called at the end, deletes the dialog.
    auto* dialog = new DetectPanoramaSettingsDialog;
    dialog->Create(parent, dataUnit, kDetectPanoramaSettingsId, TranslateUtf8("检测全景图设置"), wxDefaultPosition,
                   wxSize(400, 300), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    // Copied after Create and with the record passed along, so the links and the dialog hear of
    // the values and show them.
    dialog->GetRecord().settings.Assign(settings, &dialog->GetRecord());
    const bool ok = dialog->ShowModal() == kDetectOkId;
    if (ok)
        settings.Assign(dialog->GetRecord().settings, nullptr);
    // Must come before Destroy, since the position keeper is a member of the dialog.
    dialog->GetFormPos().Save();
    dialog->Destroy();
    return ok;
}
