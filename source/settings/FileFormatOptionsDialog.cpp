// The file-format options dialog: which record the current format keeps, one control per
// field of its copy, and writing the copy back.
#include "FileFormatOptionsDialog.h"

#include "QTVRSettingsPanel.h"
#include "TorxProject.h"
#include "TorxRecordAssign.h"
#include "TorxTranslateUtf8.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <initializer_list>

// Edits the parameters of one file format on a private copy, so that cancelling leaves the project
// untouched. GetFormatRecord picks the record from the project's current format, and the
// constructor keeps that choice for the dialog's lifetime. CreateControls builds the controls for
// that record and then links them by id to fields of the copy. OK sends the same record of the
// copy back through WriteBack, with the HDR flag deciding which of the project's settings receives
// it.
wxIMPLEMENT_DYNAMIC_CLASS(FileFormatOptionsDialog, wxDialog);

namespace
{
// The entries of a choice are the values 0, 1, ... of its field.
void AddChoice(wxWindow* parent, wxSizer* sizer, int id, std::initializer_list<const char*> entries)
{
    wxArrayString texts;
    for (const char* entry : entries)
        texts.Add(TranslateUtf8(entry));
    sizer->Add(new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, texts), 0, wxEXPAND | wxALL, 4);
}

void AddDepthChoice(wxWindow* parent, wxSizer* sizer)
{
    // The list position is the stored depth: 0 for 8 bits, 1 for 16, 2 for 32. Reordering the
    // entries would change the meaning of stored values.
    AddChoice(parent, sizer, kFormatDepthId, {"8 bits", "16 bits", "32 bits"});
}

// Replaces the project's record by the copy, the project's listeners hearing the record.
template <class Record>
void Replace(TorxProject& project, Record& record, const Record& copy)
{
    // The lock lives to the end of the function, so the assignment runs entirely under it.
    TbqUpdateLocker update(&project);
    AssignField(&project, record, copy);
}
}

// The two settings number their formats differently, so a value means nothing without hdr: 3 is
// EXR for HDR but PSD for the normal output, and 1 is PSD for HDR but TIFF for the output. Values
// not listed give None.
TorxFormatRecord GetFormatRecord(TorxProject& project, bool hdr)
{
    TbqReadLocker read(&project);
    if (hdr)
    {
        switch (project.hdrSettings.fileFormat)
        {
        case 0:
            return TorxFormatRecord::Tiff;
        case 1:
        case 2:
            return TorxFormatRecord::Psd;
        case 3:
            return TorxFormatRecord::Exr;
        default:
            return TorxFormatRecord::None;
        }
    }
    switch (project.outputSettings.outputFileType)
    {
    case 0:
        return TorxFormatRecord::Jpeg;
    case 1:
        return TorxFormatRecord::Tiff;
    case 2:
    case 3:
        return TorxFormatRecord::Psd;
    case 4:
        return TorxFormatRecord::Qtvr;
    default:
        return TorxFormatRecord::None;
    }
}

// Project and copy stay null here, so WriteBack must not be called on a dialog made this way.
FileFormatOptionsDialog::FileFormatOptionsDialog() = default;

// The record is settled here and not looked up again on OK. If the project's format changed while
// the dialog was open, the edits would still go to the record the controls were built for.
FileFormatOptionsDialog::FileFormatOptionsDialog(wxWindow* parent, TorxProject* project, bool hdr)
    : wxDialog(parent, wxID_ANY, (hdr ? "HDR " : "") + TranslateUtf8("文件格式设置")), m_Project(project),
      m_Hdr(hdr), m_Record(GetFormatRecord(*project, hdr)), m_Copy(std::make_unique<TorxFormatParamsCopy>())
{
    {
        // The inner block releases the read lock before any control is created. All five records
        // are copied whatever the format, which lets the link table point at any of them; only the
        // one named by m_Record is written back.
        TbqReadLocker read(project);
        m_Copy->jpeg = project->outputSettings.jpegParams;
        m_Copy->tiff = hdr ? project->hdrSettings.tiffParams : project->outputSettings.tiffParams;
        m_Copy->psd = hdr ? project->hdrSettings.psdParams : project->outputSettings.psdParams;
        m_Copy->qtvr = project->outputSettings.qtvrParams;
        m_Copy->exr = project->hdrSettings.exrParams;
    }
    CreateControls();
}

FileFormatOptionsDialog::~FileFormatOptionsDialog()
{
    // The links watch the copy; they go before it.
    DeleteControlLinks(m_Links);
}

// The controls must exist before the link table is processed, since its rows find them by id.
void FileFormatOptionsDialog::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    switch (m_Record)
    {
    case TorxFormatRecord::Jpeg:
        AddJpegControls(sizer);
        break;
    case TorxFormatRecord::Tiff:
        AddTiffControls(sizer);
        break;
    case TorxFormatRecord::Psd:
        AddPsdControls(sizer);
        break;
    case TorxFormatRecord::Qtvr:
    {
        // The panel links its own controls to the copy, adding to the same list, so the destructor
        // removes these links with the others.
        auto* panel = new QTVRSettingsPanel(this, kFormatQtvrPanelId);
        panel->LinkToParameters(&m_Copy->qtvr, m_Copy.get(), m_Links);
        sizer->Add(panel, 1, wxEXPAND | wxALL, 4);
        break;
    }
    case TorxFormatRecord::Exr:
        AddExrControls(sizer);
        break;
    case TorxFormatRecord::None:
        break;
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, TranslateUtf8("确定")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, TranslateUtf8("取消(&C)")), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizerAndFit(sizer);

    TorxFormatParamsCopy& c = *m_Copy;
    // TIFF and PSD share the ids for depth and compression, and TIFF and EXR the one for alpha, so
    // each shared row must choose the field by record. For JPEG the choice falls to the TIFF
    // fields, which does no harm as those controls are absent.
    const bool psd = m_Record == TorxFormatRecord::Psd;
    const TbqodControlTableEntry table[] = {
        {kFormatJpegQualityId, &c.jpeg.quality, bqodInt, 0, true, true, 100, true, true},
        {kFormatProgressiveId, &c.jpeg.progressive, bqodBool},
        {kFormatDepthId, psd ? &c.psd.depth : &c.tiff.depth, bqodInt},
        {kFormatCompressionId, psd ? &c.psd.compression : &c.tiff.compression, bqodInt},
        {kFormatAlphaId, m_Record == TorxFormatRecord::Exr ? &c.exr.alpha : &c.tiff.alpha, bqodInt},
        {kFormatLayoutId, &c.psd.layout, bqodInt},
    };
    // Rows whose control this format lacks leave no link.
    CreateControlLinks(m_Links, table, std::size(table), this, m_Copy.get(), nullptr);
    Bind(wxEVT_BUTTON, &FileFormatOptionsDialog::OnOk, this, wxID_OK);
}

void FileFormatOptionsDialog::AddJpegControls(wxSizer* sizer)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_STATIC, TranslateUtf8("JPEG 品质:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    // The box is created empty and gets its tie to the quality, with the limits 0 and 100, from
    // the table in CreateControls.
    row->Add(new wxTextCtrl(this, kFormatJpegQualityId, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER), 0,
             wxALL, 4);
    row->Add(new wxStaticText(this, wxID_STATIC, "%"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    sizer->Add(row);
    sizer->Add(new wxCheckBox(this, kFormatProgressiveId, TranslateUtf8("渐进")), 0, wxALL, 4);
}

void FileFormatOptionsDialog::AddTiffControls(wxSizer* sizer)
{
    AddDepthChoice(this, sizer);
    // Positions are stored values here too: LZW is compression 2, and no alpha is alpha 3.
    AddChoice(this, sizer, kFormatCompressionId, {"无压缩", "packbits 压缩", "LZW 压缩"});
    AddChoice(this, sizer, kFormatAlphaId, {"关联的 alpha", "无关联的 alpha", "分离的 alpha", "无 alpha"});
}

void FileFormatOptionsDialog::AddPsdControls(wxSizer* sizer)
{
    AddDepthChoice(this, sizer);
    AddChoice(this, sizer, kFormatCompressionId, {"无压缩", "packbits 压缩"});
    // Layered is layout 0 and flattened is 1.
    AddChoice(this, sizer, kFormatLayoutId, {"分层", "无分层"});
}

void FileFormatOptionsDialog::AddExrControls(wxSizer* sizer)
{
    // The order is the reverse of TIFF's: 0 means no alpha and 1 means alpha, so the two lists
    // cannot be shared although the control id is.
    AddChoice(this, sizer, kFormatAlphaId, {"无 alpha 通道", "有 alpha 通道"});
}

// Needs the dialog built with a project. The switch must mirror the constructor's choice of source
// for TIFF and PSD, or the edits of an HDR record would land in the normal output settings.
void FileFormatOptionsDialog::WriteBack()
{
    TorxProject& project = *m_Project;
    TorxOutputSettings& output = project.outputSettings;
    TorxHdrSettings& hdr = project.hdrSettings;
    switch (m_Record)
    {
    case TorxFormatRecord::Jpeg:
        Replace(project, output.jpegParams, m_Copy->jpeg);
        break;
    case TorxFormatRecord::Tiff:
        Replace(project, m_Hdr ? hdr.tiffParams : output.tiffParams, m_Copy->tiff);
        break;
    case TorxFormatRecord::Psd:
        Replace(project, m_Hdr ? hdr.psdParams : output.psdParams, m_Copy->psd);
        break;
    case TorxFormatRecord::Qtvr:
        Replace(project, output.qtvrParams, m_Copy->qtvr);
        break;
    case TorxFormatRecord::Exr:
        Replace(project, hdr.exrParams, m_Copy->exr);
        break;
    case TorxFormatRecord::None:
        break;
    }
}

void FileFormatOptionsDialog::OnOk(wxCommandEvent&)
{
    // Writing comes before closing, so the project is already up to date when ShowModal returns.
    WriteBack();
    EndModal(wxID_OK);
}

bool ShowFileFormatOptionsDialog(wxWindow* parent, TorxProject* project, bool hdr)
{
    // Tested before the dialog is built, so a format without options never shows an empty window.
    if (GetFormatRecord(*project, hdr) == TorxFormatRecord::None)
        return false;
    FileFormatOptionsDialog dialog(parent, project, hdr);
    return dialog.ShowModal() == wxID_OK;
}
