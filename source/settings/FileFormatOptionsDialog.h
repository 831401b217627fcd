// The output file-format options dialog: the parameters of the project's current LDR or HDR
// format, edited on a copy and written back into the project when accepted.
#pragma once

#include "TbqLockableObservable.h"
#include "TbqodControlLinkList.h"
#include "TorxFileFormatParams.h"

#include <wx/dialog.h>

#include <memory>

class TorxProject;

enum
{
    kFormatQtvrPanelId = 10480,
    kFormatJpegQualityId = wxID_HIGHEST + 1,
    kFormatProgressiveId,
    kFormatDepthId,
    kFormatCompressionId,
    kFormatAlphaId,
    kFormatLayoutId,
};

// The record a format keeps its parameters in; none for Radiance HDR, which has no options.
enum class TorxFormatRecord
{
    None,
    Jpeg,
    Tiff,
    Psd,
    Qtvr,
    Exr,
};

// The record of the project's current output format (LDR) or HDR file format.
TorxFormatRecord GetFormatRecord(TorxProject& project, bool hdr);

// The dialog's copies of the records, which its controls are linked to.
struct TorxFormatParamsCopy : TbqLockableObservable
{
    TorxJpegParams jpeg;
    TorxTiffParams tiff;
    TorxPsdParams psd;
    TorxQtvrParams qtvr;
    TorxExrParams exr;
};

class FileFormatOptionsDialog : public wxDialog
{
public:
    // For creation by class name: no window, no controls.
    FileFormatOptionsDialog();
    FileFormatOptionsDialog(wxWindow* parent, TorxProject* project, bool hdr);
    ~FileFormatOptionsDialog() override;

    TorxFormatRecord GetRecord() const { return m_Record; }
    // Replaces the project's record by the edited copy under the project's write lock.
    void WriteBack();

private:
    void CreateControls();
    void AddJpegControls(wxSizer* sizer);
    void AddTiffControls(wxSizer* sizer);
    void AddPsdControls(wxSizer* sizer);
    void AddExrControls(wxSizer* sizer);
    void OnOk(wxCommandEvent& event);

    TorxProject* m_Project = nullptr;
    bool m_Hdr = false;
    TorxFormatRecord m_Record = TorxFormatRecord::None;
    std::unique_ptr<TorxFormatParamsCopy> m_Copy;
    TbqodControlLinkList m_Links;

    wxDECLARE_DYNAMIC_CLASS(FileFormatOptionsDialog);
};

// Runs the dialog for the current format's record; true when the user confirmed it (the
// project then holds the edited record). Radiance HDR has no record: false at once.
bool ShowFileFormatOptionsDialog(wxWindow* parent, TorxProject* project, bool hdr);
