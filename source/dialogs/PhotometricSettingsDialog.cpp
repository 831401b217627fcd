// The photometric settings dialog: five mode choices and the images' participation over a
// project copy, written into the project on OK.
#include "PhotometricSettingsDialog.h"

#include "TbqBorder.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxSingleCheckboxGridTable.h"
#include "TorxTranslateUtf8.h"
#include "TvkwxImprovedGrid.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Lets the user edit a project's five photometric modes and its images' participation flags on a
// private copy, so that Cancel leaves the project as it was. Create builds the window, copies the
// project, ties the choices to the copy's fields and registers OnCopyChanged, through which
// changes of the copy reach UpdateNotes and show or hide the two hint texts. OnOK carries the copy
// into the project through WriteBack. The links, the listener and the grid's table all refer to
// the copy, so they are made after it is filled and released before it is destroyed.
wxIMPLEMENT_DYNAMIC_CLASS(photometricsettingsdialog, wxDialog);

namespace
{
constexpr int kNoteWidth = 180;

struct ModeRow
{
    int id;
    const char* label;
    std::vector<const char*> items;
};

// In the order of the layout's rows; a choice's item index is the mode code.
const ModeRow kVignettingRow{kPhotometricVignettingId, "优化渐晕:", {"禁用", "启用", "保留当前的"}};
// The same word has different codes in different rows: "disabled" is 1 here and for white balance
// but 0 for vignetting and flare, and "keep current" is 4 here, 3 for white balance and 2
// elsewhere.
const ModeRow kExposureRow{
    kPhotometricExposureId, "优化曝光:", {"仅如有必要的话", "禁用", "启用(仅微调)", "启用(全部)", "保留当前的"}};
const ModeRow kWbRow{kPhotometricWbId, "优化白平衡:", {"仅如有必要的话", "禁用", "启用", "保留当前的"}};
const ModeRow kFlareRow{kPhotometricFlareId, "优化耀斑:", {"禁用", "启用", "保留当前的"}};
const ModeRow kCameraCurveRow{kPhotometricCameraCurveId, "相机响应曲线:", {"立即生成", "使用默认曲线", "保留当前的"}};

// The camera-curve mode that keeps the project's curve.
constexpr int kKeepCameraCurve = 2;

// Puts the label in column 0 and the choice in column 1. The items are added in the given order
// because the selected position is the value that the control link exchanges with the project
// field.
wxChoice* AddModeRow(wxWindow* parent, wxGridBagSizer* sizer, int row, const ModeRow& mode)
{
    sizer->Add(new wxStaticText(parent, wxID_STATIC, TranslateUtf8(mode.label)), wxGBPosition(row, 0), wxDefaultSpan,
               wxALIGN_CENTER_VERTICAL);
    wxArrayString items;
    for (const char* item : mode.items)
        items.Add(TranslateUtf8(item));
    auto* choice = new wxChoice(parent, mode.id, wxDefaultPosition, wxDefaultSize, items);
    sizer->Add(choice, wxGBPosition(row, 1), wxDefaultSpan, wxEXPAND);
    return choice;
}

wxStaticText* AddNote(wxWindow* parent, wxGridBagSizer* sizer, int row, int id)
{
    // The text stays empty here; SetNote fills it in once Create knows which wording applies.
    auto* note = new wxStaticText(parent, id, "", wxDefaultPosition, wxSize(kNoteWidth, 18));
    sizer->Add(note, wxGBPosition(row, 0), wxGBSpan(1, 2), wxEXPAND);
    return note;
}

void SetNote(wxWindow* dialog, int id, const char* text)
{
    auto* note = static_cast<wxStaticText*>(dialog->FindWindow(id));
    note->SetLabel(TranslateUtf8(text));
    // Wrap puts line breaks into the label itself, so it has to follow SetLabel, and the best size
    // can be measured only after both.
    note->Wrap(kNoteWidth);
    // The first size was a placeholder: the wrapped lines need their own height.
    note->InvalidateBestSize();
    note->SetMinSize(note->GetBestSize());
}
}

photometricsettingsdialog::photometricsettingsdialog() = default;

photometricsettingsdialog::~photometricsettingsdialog()
{
    // Members are destroyed before the base class destroys the child windows, so the grid and its
    // table outlive m_Copy and must stop referring to it here. The null tests cover a dialog that
    // was constructed but never got through Create.
    if (m_Table)
        m_Table->SetSources(nullptr, nullptr);
    DeleteControlLinks(m_Links);
    if (m_Copy)
        m_Copy->RemoveListener(nullptr, &photometricsettingsdialog::OnCopyChanged, this);
}

bool photometricsettingsdialog::Create(wxWindow* parent, TorxProject* project, bool exposureDataMissing,
                                       bool automaticWhiteBalance)
{
    m_Project = project;
    if (!wxDialog::Create(parent, kPhotometricSettingsId, TranslateUtf8("曝光和色彩调整设置"), wxDefaultPosition,
                          wxSize(266, 184), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER))
        return false;
    CreateControls();
    // The copy is filled before the links, the listener or the grid see it, so the controls start
    // from the project's own values.
    m_Copy = std::make_unique<TorxProject>(false);
    *m_Copy = *project;
    // With fewer than two curve parameters there is no curve to keep, so a stored mode 2 becomes 0
    // and item 2 disappears. Both happen before the links are made, so the choice is not asked to
    // show an item it lacks. Item 2 is the last one, so codes 0 and 1 keep their positions. The
    // replaced mode also reaches the project if the user presses OK.
    if (m_Copy->cameraCurveParams.size() < 2)
    {
        if (m_Copy->pmOptCameraCurveMode == kKeepCameraCurve)
            m_Copy->SetInt(&m_Copy->pmOptCameraCurveMode, 0);
        m_CameraCurveChoice->Delete(kKeepCameraCurve);
    }
    const TbqodControlTableEntry table[] = {
        {kPhotometricVignettingId, &m_Copy->pmOptVignettingMode, bqodInt},
        {kPhotometricExposureId, &m_Copy->pmOptExposureMode, bqodInt},
        {kPhotometricWbId, &m_Copy->pmOptWbMode, bqodInt},
        {kPhotometricFlareId, &m_Copy->pmOptFlareMode, bqodInt},
        {kPhotometricCameraCurveId, &m_Copy->pmOptCameraCurveMode, bqodInt},
    };
    CreateControlLinks(m_Links, table, std::size(table), this, m_Copy.get(), nullptr);
    m_Copy->AddListener(nullptr, &photometricsettingsdialog::OnCopyChanged, this);
    SetNote(this, kPhotometricExposureNoteId,
            exposureDataMissing ? "未知图像的曝光时间；曝光将被优化。" : "未知图像的曝光时间；曝光将不被优化。");
    SetNote(this, kPhotometricWbNoteId,
            automaticWhiteBalance ? "图像以自动白平衡拍摄；白平衡将被优化。" : "图像以固定的白平衡拍摄；白平衡将不被优化。");
    CreateGrid();
    GetSizer()->Fit(this);
    Centre(wxBOTH);
    // Called directly because no change of the copy has been reported yet. If both notes stay
    // visible it returns early, so the Fit and Centre above are still needed.
    UpdateNotes();
    return true;
}

void photometricsettingsdialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* modes = new wxGridBagSizer(4, 4);
    AddModeRow(this, modes, 0, kVignettingRow);
    AddModeRow(this, modes, 1, kExposureRow);
    AddNote(this, modes, 2, kPhotometricExposureNoteId);
    AddModeRow(this, modes, 3, kWbRow);
    AddNote(this, modes, 4, kPhotometricWbNoteId);
    AddModeRow(this, modes, 5, kFlareRow);
    m_CameraCurveChoice = AddModeRow(this, modes, 6, kCameraCurveRow);
    columns->Add(modes, 0, wxALL, 5);

    auto* images = new wxBoxSizer(wxVERTICAL);
    images->Add(new wxStaticText(this, kPhotometricImagesLabelId, TranslateUtf8("图像:")), 0, wxBOTTOM, 2);
    m_Grid = new TvkwxImprovedGrid(this, kPhotometricImageGridId, wxDefaultPosition, wxSize(150, 150));
    images->Add(m_Grid, 1, wxEXPAND);
    columns->Add(images, 1, wxEXPAND | wxALL, 5);
    top->Add(columns, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kPhotometricDefaultsId, TranslateUtf8("默认")), 0, wxALL, 5);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, TranslateUtf8("确定")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, TranslateUtf8("取消(&C)")), 0, wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);
    Bind(wxEVT_BUTTON, &photometricsettingsdialog::OnDefaults, this, kPhotometricDefaultsId);
    // This handler is found before wxDialog's own treatment of the OK button and does not skip the
    // event. Cancel has no handler here and keeps the wxDialog behaviour, which ends the dialog
    // without WriteBack.
    Bind(wxEVT_BUTTON, &photometricsettingsdialog::OnOK, this, wxID_OK);
}

void photometricsettingsdialog::CreateGrid()
{
    // The grid takes ownership of the table through the true passed to SetTable, which is why the
    // destructor detaches the table but does not delete it.
    m_Table = new TorxSingleCheckboxGridTable(m_Copy.get(), &TorxImage::usePhotometric, wxString());
    WrapInBorder(m_Grid);
    m_Grid->SetFlatLabels(true);
    m_Grid->SetTable(m_Table, true);
    m_Table->RefreshAll();
}

// A note matters only while its mode is 0, "only if necessary", because only then does the image
// data decide whether the parameter is optimised.
void photometricsettingsdialog::UpdateNotes()
{
    const struct
    {
        int id;
        bool shown;
    } notes[] = {
        {kPhotometricExposureNoteId, m_Copy->pmOptExposureMode == 0},
        {kPhotometricWbNoteId, m_Copy->pmOptWbMode == 0},
    };
    // The window is laid out and refitted only when a note really appears or disappears, so other
    // edits do not undo a size the user has dragged.
    bool changed = false;
    for (const auto& note : notes)
    {
        wxWindow* window = FindWindow(note.id);
        if (window->IsShown() != note.shown)
        {
            window->Show(note.shown);
            changed = true;
        }
    }
    if (!changed)
        return;
    GetSizer()->Layout();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
}

void photometricsettingsdialog::OnCopyChanged(void* dialog, const void*)
{
    static_cast<photometricsettingsdialog*>(dialog)->UpdateNotes();
}

// Works on the copy, so the defaults can still be cancelled. Vignetting becomes 1, enabled, and
// the other four become 0; the images' flags keep their state.
void photometricsettingsdialog::OnDefaults(wxCommandEvent&)
{
    TorxProject& copy = *m_Copy;
    copy.SetInt(&copy.pmOptExposureMode, 0);
    copy.SetInt(&copy.pmOptVignettingMode, 1);
    copy.SetInt(&copy.pmOptWbMode, 0);
    copy.SetInt(&copy.pmOptFlareMode, 0);
    copy.SetInt(&copy.pmOptCameraCurveMode, 0);
}

bool photometricsettingsdialog::WriteBack()
{
    TorxProject& project = *m_Project;
    const TorxProject& copy = *m_Copy;
    const TbqUpdateLocker lock(&project);
    bool changed = false;
    // Using |= rather than || makes every setter run, even after an earlier one has reported a
    // change.
    changed |= project.SetInt(&project.pmOptExposureMode, copy.pmOptExposureMode);
    changed |= project.SetInt(&project.pmOptVignettingMode, copy.pmOptVignettingMode);
    changed |= project.SetInt(&project.pmOptWbMode, copy.pmOptWbMode);
    changed |= project.SetInt(&project.pmOptFlareMode, copy.pmOptFlareMode);
    changed |= project.SetInt(&project.pmOptCameraCurveMode, copy.pmOptCameraCurveMode);
    // Images are paired by index, and the loop stops at the shorter list, so neither list is read
    // past its end.
    for (std::size_t i = 0; i < project.images.size() && i < copy.images.size(); ++i)
    {
        TorxImage& image = *project.images[i];
        changed |= image.SetBool(&image.usePhotometric, copy.images[i]->usePhotometric);
    }
    return changed;
}

void photometricsettingsdialog::OnOK(wxCommandEvent&)
{
    // The result is kept before the modal loop ends, because the caller reads HasChanged
    // afterwards; after Cancel it is still false.
    m_Changed = WriteBack();
    EndModal(wxID_OK);
}

bool ShowPhotometricSettingsDialog(wxWindow* parent, TorxProject* project, bool exposureDataMissing,
                                   bool automaticWhiteBalance)
{
    photometricsettingsdialog dialog;
    dialog.Create(parent, project, exposureDataMissing, automaticWhiteBalance);
    return dialog.ShowModal() == wxID_OK && dialog.HasChanged();
}
