// The QuickTime VR and cube-face converter: finished panorama files in, movies, cube-face
// strips or six face files out.
#pragma once

#include "TbqFormPos.h"
#include "TbqodControlLinkList.h"
#include "TorxQtvrConverterSettings.h"

#include <wx/dialog.h>

#include <vector>

class QTVRSettingsPanel;
class TbqFileDropTarget;
class TorxDataUnit;
class TvkMultiLevelProgress;
class wxCheckBox;
class wxChoice;
class wxListBox;

enum
{
    kQtvrConverterId = 10445,
    kQtvrInputListId = 10446,
    kQtvrAddFilesId = 10447,
    kQtvrRemoveId = 10448,
    kQtvrSameFolderId = 10466,
    kQtvrSaveAsLabelId = 10467,
    kQtvrOutputPathId = 10468,
    kQtvrBrowseId = 10469,
    kQtvrSettingsPanelId = 10470,
    kQtvrProjectionId = 10471,
    kQtvrInputHfovId = 10472,
    kQtvrOutputKindId = 10742,
    kQtvrFaceFormatId = 10743,
};

class qtvrconverterdialog : public wxDialog
{
public:
    qtvrconverterdialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                        const wxSize& size, long style, TorxDataUnit* dataUnit);
    ~qtvrconverterdialog() override;

    // Appends the paths; the first path of an empty list picks the face format.
    void AddFiles(const std::vector<wxString>& paths);
    void UpdateControls();
    wxString GetOutputExtension() const;
    void GetOutputFileNames(const wxString& input, std::vector<wxString>& output) const;
    // The output path takes the output's extension when its own differs.
    void AdjustOutputExtension();
    void CheckOverwrite();
    void ConvertAll(TvkMultiLevelProgress* progress);
    // The Convert button's work: the checks, then every input in the progress window.
    void Convert();
    void Browse();

    TorxQtvrConverterSettings& GetSettings() { return m_Settings; }
    std::vector<wxString> GetInputs() const;
    TbqFormPos& GetFormPos() { return m_FormPos; }

private:
    void CreateControls();
    void OnSelectionChanged(wxCommandEvent& event);
    void OnAddFiles(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnFilesDropped(wxCommandEvent& event);
    static void OnSettingsChanged(void* dialog, const void* key);

    wxListBox* m_InputList = nullptr;
    wxChoice* m_FaceFormatChoice = nullptr;
    wxCheckBox* m_SameFolderCheck = nullptr;
    QTVRSettingsPanel* m_SettingsPanel = nullptr;
    TbqFileDropTarget* m_DropTarget = nullptr;
    TbqFormPos m_FormPos;
    TorxQtvrConverterSettings m_Settings;
    TbqodControlLinkList m_Links;
    TorxDataUnit* m_DataUnit;
};

// Runs the converter modally over parent and keeps its position under "ConvertQTVR".
void ShowQTVRConverterDialog(wxWindow* parent, TorxDataUnit* dataUnit);
