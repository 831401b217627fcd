// The dialog that sets how the batch builder groups a folder tree's images into projects.
#pragma once

#include "TbqFormPos.h"
#include "TbqLockableObservable.h"
#include "TbqodControlLinkList.h"
#include "TorxBatchFinderSettings.h"

#include <wx/dialog.h>

class TorxDataUnit;
class wxFlexGridSizer;

enum
{
    kDetectPanoramaSettingsId = 10666,
    kDetectModeId = 10667,
    kDetectSourceFolderId = 10668,
    kDetectBrowseId = 10669,
    kDetectSecondsId = 10670,
    kDetectImagesLabelId = 10671,
    kDetectOrMoreId = 10672,
    kDetectSecondsLabelId = 10673,
    kDetectImagesId = 10674,
    kDetectMaxFocalLengthId = 10675,
    kDetectSameFocalLengthId = 10676,
    kDetectSameExposureTimeId = 10677,
    kDetectSameApertureId = 10678,
    kDetectSameIsoId = 10679,
    kDetectFocalLengthLabelId = 10680,
    kDetectMinFocalLengthId = 10660,
    kDetectOkId = 5100,
    kDetectCancelId = 5101,
};

// The working copy, in a record that notifies the links and the dialog of each field.
class TorxBatchFinderRecord : public TbqLockableObservable
{
public:
    TorxBatchFinderSettings settings;
};

class DetectPanoramaSettingsDialog : public wxDialog
{
public:
    DetectPanoramaSettingsDialog() = default;
    ~DetectPanoramaSettingsDialog() override;

    bool Create(wxWindow* parent, TorxDataUnit* dataUnit, wxWindowID id, const wxString& title,
                const wxPoint& position, const wxSize& size, long style);

    TorxBatchFinderRecord& GetRecord() { return m_Record; }
    TbqFormPos& GetFormPos() { return m_FormPos; }
    // Shows the rows the mode uses, fits the dialog to them and enables OK for an existing
    // source folder.
    void UpdateControls();

private:
    static void RecordChanged(void* dialog, const void* key);
    void CreateControls();
    void OnBrowseFolder(wxCommandEvent& event);
    void OnEndButton(wxCommandEvent& event);

    wxFlexGridSizer* m_Grid = nullptr;
    TorxBatchFinderRecord m_Record;
    TbqodControlLinkList m_Links;
    TbqFormPos m_FormPos;
    TorxDataUnit* m_DataUnit = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(DetectPanoramaSettingsDialog);
};

// Edits a copy of settings modally; true on OK, with every edited field stored in settings.
// The dialog's position is kept however it ends.
bool ShowDetectPanoramaSettingsDialog(wxWindow* parent, TorxBatchFinderSettings& settings, TorxDataUnit* dataUnit);
