// The converter's window: its controls and links, the rules that enable and show them, and
// the Convert, Browse, Add and drop actions.
#include "QTVRConverterDialog.h"

#include "QTVRSettingsPanel.h"
#include "TbqFileDropTarget.h"
#include "TbqPaths.h"
#include "TbqProgressWindow.h"
#include "TorxDataUnit.h"
#include "TorxHelpPageRequest.h"
#include "TorxQtvrConversion.h"
#include "TorxTranslateUtf8.h"
#include "TorxZoomChoices.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <iterator>

// Collects panorama files in a list box, keeps the conversion options in m_Settings and hands both
// to the shared QTVR conversion functions. Control links tie the widgets to the settings, and
// changes of the settings arrive in OnSettingsChanged, which refreshes the window through
// UpdateControls and keeps the output path's extension in step. The list box is the only store of
// the inputs, so code that adds, removes or selects entries calls UpdateControls itself. Convert
// runs its checks first and then converts the whole list in a progress window, leaving the dialog
// open for another run.
qtvrconverterdialog::qtvrconverterdialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& position, const wxSize& size, long style,
                                         TorxDataUnit* dataUnit)
    : m_DataUnit(dataUnit)
{
    Create(parent, id, title, position, size, style, "dialog");
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    Fit();
    // The position is restored after Centre and Fit, which would otherwise move and resize the
    // window again.
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "ConvertQTVR", true, true);
    m_FormPos.Restore();
    // CreateControls leaves this choice empty, so it gets its items before the link below ties it
    // to inputProjection.
    FillProjectionChoice(static_cast<wxChoice*>(FindWindow(kQtvrProjectionId)), false);
    m_SettingsPanel->LinkToParameters(&m_Settings.qtvr, &m_Settings, m_Links);
    const TbqodControlTableEntry table[] = {
        {kQtvrProjectionId, &m_Settings.inputProjection, bqodInt},
        {kQtvrInputHfovId, &m_Settings.inputHfov, bqodDouble, 0, true, false, 360, true, true},
        {kQtvrOutputPathId, &m_Settings.outputPath, bqodString},
        {kQtvrSameFolderId, &m_Settings.sameFolder, bqodBool},
        {kQtvrOutputKindId, &m_Settings.outputKind, bqodInt},
        {kQtvrFaceFormatId, &m_Settings.faceFormat, bqodInt},
    };
    CreateControlLinks(m_Links, table, std::size(table), this, &m_Settings, nullptr);
    m_Settings.AddListener(nullptr, &qtvrconverterdialog::OnSettingsChanged, this);
    if (TbqodControlLink* path = FindControlLinkById(m_Links, kQtvrOutputPathId))
        path->SetShowWhenDisabled(false);
    // The first refresh is explicit: it replaces the placeholder label and sets the initial
    // enabled states without waiting for a setting to change.
    UpdateControls();
    // These become items 2 and 3 after TIFF and JPEG, the same order as the extensions in
    // AddFiles, whose index is stored as the face format.
    m_FaceFormatChoice->Append(TranslateUtf8("OpenEXR (.exr)"));
    m_FaceFormatChoice->Append("HDR Radiance (.hdr)");
    m_DropTarget = new TbqFileDropTarget(m_InputList);
    // The list box owns the drop target from here on, so the destructor does not delete it.
    m_InputList->SetDropTarget(m_DropTarget);
    m_DropTarget->Bind(bqEVT_FILES_DROPPED, &qtvrconverterdialog::OnFilesDropped, this);
}

qtvrconverterdialog::~qtvrconverterdialog()
{
    // The listener goes first, so nothing calls back into a dialog being torn down. The links go
    // while both the settings and the child windows they connect still exist.
    m_Settings.RemoveListener(nullptr, &qtvrconverterdialog::OnSettingsChanged, this);
    DeleteControlLinks(m_Links);
}

void qtvrconverterdialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* sources = new wxStaticBoxSizer(wxVERTICAL, this, TranslateUtf8("源文件"));
    // Controls inside a group are children of its static box, not of the dialog. FindWindow
    // searches descendants too, so the lookups by id on the dialog still reach them.
    wxWindow* sourceBox = sources->GetStaticBox();
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    m_InputList = new wxListBox(sourceBox, kQtvrInputListId, wxDefaultPosition, wxSize(-1, 80), 0, nullptr,
                                wxLB_EXTENDED | wxLB_HSCROLL);
    listRow->Add(m_InputList, 1, wxEXPAND | wxALL, 2);
    auto* listButtons = new wxBoxSizer(wxVERTICAL);
    listButtons->Add(new wxButton(sourceBox, kQtvrAddFilesId, TranslateUtf8("添加文件...")), 0, wxEXPAND | wxALL, 2);
    listButtons->Add(new wxButton(sourceBox, kQtvrRemoveId, TranslateUtf8("移除")), 0, wxEXPAND | wxALL, 2);
    listRow->Add(listButtons, 0);
    sources->Add(listRow, 1, wxEXPAND);
    auto* inputRow = new wxBoxSizer(wxHORIZONTAL);
    inputRow->Add(new wxStaticText(sourceBox, wxID_STATIC, TranslateUtf8("投影:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    inputRow->Add(new wxChoice(sourceBox, kQtvrProjectionId), 1, wxALL, 2);
    inputRow->Add(new wxStaticText(sourceBox, wxID_STATIC, TranslateUtf8("水平视角:")), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 2);
    inputRow->Add(new wxTextCtrl(sourceBox, kQtvrInputHfovId, "", wxDefaultPosition, wxSize(60, -1), wxTE_PROCESS_ENTER), 0, wxALL, 2);
    inputRow->Add(new wxStaticText(sourceBox, wxID_STATIC, TranslateUtf8("°")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    sources->Add(inputRow, 0, wxEXPAND);
    top->Add(sources, 1, wxEXPAND | wxALL, 5);

    auto* output = new wxStaticBoxSizer(wxVERTICAL, this, TranslateUtf8("输出"));
    wxWindow* outputBox = output->GetStaticBox();
    auto* kindRow = new wxBoxSizer(wxHORIZONTAL);
    kindRow->Add(new wxStaticText(outputBox, wxID_STATIC, TranslateUtf8("转换到:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // The link stores the item's index as the output kind, so the order of movie, strip and
    // separate faces is part of the settings' meaning.
    const wxString kinds[] = {TranslateUtf8("QuickTime VR (.mov)"), TranslateUtf8("立方体表面长条 (6x1)"),
                              TranslateUtf8("立方体表面，6 个单独的文件")};
    kindRow->Add(new wxChoice(outputBox, kQtvrOutputKindId, wxDefaultPosition, wxDefaultSize, 3, kinds), 0, wxALL, 2);
    const wxString formats[] = {TranslateUtf8("TIFF (.tif)"), TranslateUtf8("JPEG (.jpg)")};
    m_FaceFormatChoice = new wxChoice(outputBox, kQtvrFaceFormatId, wxDefaultPosition, wxDefaultSize, 2, formats);
    kindRow->Add(m_FaceFormatChoice, 0, wxALL, 2);
    output->Add(kindRow, 0, wxEXPAND);
    // The label is a placeholder; UpdateControls composes the real one from the output kind and
    // extension.
    m_SameFolderCheck = new wxCheckBox(outputBox, kQtvrSameFolderId, "--");
    output->Add(m_SameFolderCheck, 0, wxALL, 2);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    pathRow->Add(new wxStaticText(outputBox, kQtvrSaveAsLabelId, TranslateUtf8("另存为:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 2);
    pathRow->Add(new wxTextCtrl(outputBox, kQtvrOutputPathId, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER), 1, wxALL, 2);
    pathRow->Add(new wxButton(outputBox, kQtvrBrowseId, TranslateUtf8("浏览...")), 0, wxALL, 2);
    output->Add(pathRow, 0, wxEXPAND);
    top->Add(output, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* settings = new wxStaticBoxSizer(wxVERTICAL, this, TranslateUtf8("设置"));
    m_SettingsPanel = new QTVRSettingsPanel(settings->GetStaticBox(), kQtvrSettingsPanelId);
    settings->Add(m_SettingsPanel, 0, wxEXPAND | wxALL, 2);
    top->Add(settings, 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_HELP, TranslateUtf8("帮助")), 0, wxALL, 5);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, TranslateUtf8("转换(&O)")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, TranslateUtf8("关闭(&C)")), 0, wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);

    m_InputList->Bind(wxEVT_LISTBOX, &qtvrconverterdialog::OnSelectionChanged, this);
    Bind(wxEVT_BUTTON, &qtvrconverterdialog::OnAddFiles, this, kQtvrAddFilesId);
    Bind(wxEVT_BUTTON, &qtvrconverterdialog::OnRemove, this, kQtvrRemoveId);
    Bind(wxEVT_BUTTON, &qtvrconverterdialog::OnBrowse, this, kQtvrBrowseId);
    // Convert uses the OK id, but its handler does not skip the event, so wxDialog does not close
    // after a conversion; the button with the cancel id does that.
    Bind(wxEVT_BUTTON, &qtvrconverterdialog::OnConvert, this, wxID_OK);
    Bind(wxEVT_BUTTON, &qtvrconverterdialog::OnHelp, this, wxID_HELP);
}

std::vector<wxString> qtvrconverterdialog::GetInputs() const
{
    std::vector<wxString> inputs;
    for (unsigned i = 0; i < m_InputList->GetCount(); ++i)
        inputs.push_back(m_InputList->GetString(i));
    return inputs;
}

// Only the first path of a list that was empty affects the settings; later additions leave the
// user's choices alone. Paths are appended as they come, so a repeated one is listed twice.
void qtvrconverterdialog::AddFiles(const std::vector<wxString>& paths)
{
    if (paths.empty())
        return;
    if (m_InputList->IsEmpty())
    {
        const wxString extension = ExtractFileExt(paths.front()).Lower();
        const wxString known[] = {"tif", "jpg", "exr", "hdr"};
        // The index is the format code: "pano.exr" gives 2. An extension outside the four leaves
        // the current format unchanged.
        for (int format = 0; format < 4; ++format)
            if (extension == known[format])
                m_Settings.SetInt(&m_Settings.faceFormat, format);
        // An HDR source moves the output from a movie to a cube strip, where the chosen EXR or HDR
        // face format applies. A strip or separate faces already chosen stay as they are.
        if ((extension == "exr" || extension == "hdr") && m_Settings.outputKind == kQtvrOutputMovie)
            m_Settings.SetInt(&m_Settings.outputKind, kQtvrOutputStrip);
    }
    for (const wxString& path : paths)
        m_InputList->Append(path);
    UpdateControls();
}

// Derives every enabled state, visibility and label from the list and m_Settings, so it can be
// called at any time and as often as needed. It must run after a change to the list or its
// selection as well as after a settings change.
void qtvrconverterdialog::UpdateControls()
{
    const unsigned n = m_InputList->GetCount();
    wxArrayInt selections;
    const int s = m_InputList->GetSelections(selections);
    // Converting needs at least one input and a destination: either the input's own folder or a
    // path that is not empty.
    FindWindow(wxID_OK)->Enable(n > 0 && (m_Settings.sameFolder || !m_Settings.outputPath.empty()));
    FindWindow(kQtvrRemoveId)->Enable(s > 0);
    // One output path can serve only one input, so with two or more files the path controls are
    // disabled.
    const bool pathEnabled = n < 2 && !m_Settings.sameFolder;
    for (int id : {kQtvrSaveAsLabelId, kQtvrOutputPathId, kQtvrBrowseId})
        FindWindow(id)->Enable(pathEnabled);
    m_SameFolderCheck->Enable(n < 2);
    // Several inputs force output beside the sources, and the check box is disabled above so that
    // this cannot be undone. The change may come back through OnSettingsChanged and run this
    // method again, which then finds the flag already set.
    if (n > 1)
        m_Settings.SetBool(&m_Settings.sameFolder, true);
    const bool movie = m_Settings.outputKind == kQtvrOutputMovie;
    // The first flag is true for a movie and for JPEG faces, the second for a movie only: a TIFF
    // strip passes false and false, a JPEG strip true and false.
    m_SettingsPanel->SetVisibleRows(movie || m_Settings.faceFormat == kFaceFormatJpeg, movie);
    // The format choice should be visible exactly when the output is not a movie, so equality here
    // means its state is out of date. The layout is redone only then.
    if (m_FaceFormatChoice->IsShown() == movie)
    {
        m_FaceFormatChoice->Show(!movie);
        m_FaceFormatChoice->GetContainingSizer()->Layout();
        Layout();
    }
    // With TIFF output, for example, the middle of the label reads "6 .tif files" for separate
    // faces and ".cubic.tif" for a strip.
    wxString label = TranslateUtf8("保存到 ");
    if (m_Settings.outputKind == kQtvrOutputFaces)
        label += TranslateUtf8("6 ");
    else if (m_Settings.outputKind == kQtvrOutputStrip)
        label += TranslateUtf8(".cubic");
    label += "." + GetOutputExtension();
    label += m_Settings.outputKind == kQtvrOutputFaces ? TranslateUtf8(" files") : TranslateUtf8(" 文件");
    label += TranslateUtf8(" 在相同的文件夹");
    if (m_SameFolderCheck->GetLabel() != label)
    {
        m_SameFolderCheck->SetLabel(label);
        // The check box keeps its size with a new label: laid out again, it gets the room its
        // label needs.
        Layout();
    }
}

// The label, the path adjustment and the Browse dialog all take the extension from here, so they
// agree with each other.
wxString qtvrconverterdialog::GetOutputExtension() const
{
    return GetQtvrOutputExtension(m_Settings);
}

void qtvrconverterdialog::GetOutputFileNames(const wxString& input, std::vector<wxString>& output) const
{
    output = GetQtvrOutputFileNames(m_Settings, input);
}

void qtvrconverterdialog::AdjustOutputExtension()
{
    const wxString path = m_Settings.outputPath;
    const wxString extension = GetOutputExtension();
    // An empty path stays empty. The comparison ignores the case of the path's extension, so
    // "pano.TIF" is kept for tif output, while a change to jpg turns "pano.tif" into "pano.jpg".
    if (!path.empty() && ExtractFileExt(path).Lower() != extension)
        m_Settings.SetString(&m_Settings.outputPath, ChangeFileExt(path, extension));
}

void qtvrconverterdialog::CheckOverwrite()
{
    CheckQtvrOverwrite(m_Settings, GetInputs());
}

void qtvrconverterdialog::ConvertAll(TvkMultiLevelProgress* progress)
{
    ConvertQtvrInputs(progress, m_Settings, GetInputs());
}

// Neither check returns anything that is looked at here, so only an exception from one of them
// keeps the conversion from starting. Both run before the progress window opens.
void qtvrconverterdialog::Convert()
{
    CheckQtvrJpegFaceSize(m_Settings);
    CheckOverwrite();
    // ConvertAll reads the list and the settings again when it runs, so they have to stay as they
    // were during the checks.
    RunWithProgressWindow(this, [this](TvkMultiLevelProgress* progress) { ConvertAll(progress); }, 1, false, false);
}

void qtvrconverterdialog::Browse()
{
    wxString suggestion = m_Settings.outputPath;
    // Without an output path, a single input serves as the starting point for the name. With no
    // input the suggestion stays empty.
    if (suggestion.empty() && m_InputList->GetCount() == 1)
        suggestion = m_InputList->GetString(0);
    m_DataUnit->ChooseQTVROutputFile(suggestion, GetOutputExtension(), false);
    m_Settings.SetString(&m_Settings.outputPath, suggestion);
}

void qtvrconverterdialog::OnSelectionChanged(wxCommandEvent&)
{
    UpdateControls();
}

void qtvrconverterdialog::OnAddFiles(wxCommandEvent&)
{
    std::vector<wxString> paths;
    m_DataUnit->ChooseStitchedPanoramas(paths, true);
    AddFiles(paths);
}

void qtvrconverterdialog::OnRemove(wxCommandEvent&)
{
    wxArrayInt selections;
    m_InputList->GetSelections(selections);
    // Deleting an entry moves the later ones up, so the highest index goes first. With 1 and 3
    // selected, 3 is deleted and then 1; in rising order, deleting 1 would leave the old entry 4
    // at index 3.
    selections.Sort([](int* a, int* b) { return *b - *a; });
    for (int index : selections)
        m_InputList->Delete(index);
    // Deleting entries from code raises no selection event, so the buttons are refreshed here.
    UpdateControls();
}

void qtvrconverterdialog::OnBrowse(wxCommandEvent&)
{
    Browse();
}

void qtvrconverterdialog::OnConvert(wxCommandEvent&)
{
    Convert();
}

void qtvrconverterdialog::OnHelp(wxCommandEvent&)
{
    RequestHelpPage("qtvrconverter.htm");
}

void qtvrconverterdialog::OnFilesDropped(wxCommandEvent&)
{
    // The files usually come from another program's window, so the dialog is brought to the front.
    Raise();
    wxPoint point;
    wxArrayString files;
    m_DropTarget->GetDrop(point, files);
    // The drop position is not used: dropped files go to the end of the list through the same path
    // as the Add button's.
    AddFiles(std::vector<wxString>(files.begin(), files.end()));
}

void qtvrconverterdialog::OnSettingsChanged(void* dialog, const void* key)
{
    auto* self = static_cast<qtvrconverterdialog*>(dialog);
    self->UpdateControls();
    // The key is the address of the changed field. Only the output kind and face format trigger
    // the extension update; the path that it writes has another key, so it does not trigger itself
    // again.
    if (key == &self->m_Settings.outputKind || key == &self->m_Settings.faceFormat)
        self->AdjustOutputExtension();
}

void ShowQTVRConverterDialog(wxWindow* parent, TorxDataUnit* dataUnit)
{
    qtvrconverterdialog dialog(parent, kQtvrConverterId, TranslateUtf8("转换到 QTVR / 立方体"), wxDefaultPosition,
                               wxSize(600, 500), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, dataUnit);
    dialog.ShowModal();
    // The position is saved after the modal loop, however it ended, while the window still exists.
    dialog.GetFormPos().Save();
}
