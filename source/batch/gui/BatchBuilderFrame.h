// The batch builder window: the proposed projects of the grouping engine in the project list,
// the template and the batch list to generate, and the hand-over to the batch stitcher.
#pragma once

#include "TbqFormPos.h"
#include "TbqLockableObservable.h"
#include "TbqodControlLinkList.h"
#include "TbqWrittenFiles.h"
#include "TorxBatchBuilder.h"

#include <wx/dialog.h>

#include <vector>

class TorxBatchBuilderProjectSmartListCtrl;
class TorxDataUnit;
class TvkMultiLevelProgress;
class wxChoice;
class wxFlexGridSizer;

enum
{
    kBatchBuilderId = 10657,
    kBatchBuilderListId = 10658,
    kBatchBuilderListNameId = 10661,
    kBatchBuilderBrowseListId = 10662,
    kBatchBuilderTemplatePathLabelId = 10663,
    kBatchBuilderGenerateId = 10664,
    kBatchBuilderTemplateId = 10681,
    kBatchBuilderBrowseTemplateId = 10682,
    kBatchBuilderTemplatePathId = 10683,
    kBatchBuilderPanelId = 10684,
    kBatchBuilderCloseId = 5101,
};

// The window's values, bound to its controls.
class BatchBuilderFrameData : public TbqLockableObservable
{
public:
    int templateIndex = 0;
    // The template file when the choice is "其它:".
    wxString templatePath;
    // Relative to the batch list folder or absolute, with or without extension.
    wxString batchListName;
};

class BatchBuilderFrame : public wxDialog
{
public:
    BatchBuilderFrame() = default;
    // Saves the grouping settings.
    ~BatchBuilderFrame() override;

    bool Create(wxWindow* parent, TorxDataUnit* dataUnit, bool offerCurrentProject);

    void FillTemplateChoice();
    void UpdateControls();
    // Names the batch list after the local time now, or empties the name; drops the proposals.
    void ResetBatchList(bool newName);
    // The list's requests: 0 add images (index: the project row, or the project count), 1
    // start detecting, 2 stop.
    void OnListRequest(int code, int index);
    // The engine's reports: 0 started, 1 finished, 2 progress.
    void OnBuilderCallback(int code, double value);
    // Writes the projects and the batch list, then offers the list to the batch stitcher. A
    // list of the same name is replaced only after the user's OK; Cancel throws TvkAbort with
    // nothing written. A list that cannot be written takes its projects back, as a cancel does.
    void Generate();
    // The batch list file the name stands for.
    wxString GetBatchListPath();

    TorxBatchBuilderProjectSmartListCtrl* GetList() const { return m_List; }
    TorxBatchBuilder& GetBuilder() { return m_Builder; }
    BatchBuilderFrameData& GetData() { return m_Data; }
    const std::vector<wxString>& GetTemplateFiles() const { return m_TemplateFiles; }
    const std::vector<wxString>& GetGeneratedFiles() const { return m_GeneratedFiles.GetPaths(); }
    int GetOtherIndex() const { return m_OtherIndex; }

private:
    static void ListRequestCallback(void* frame, int code, int index, int unused);
    static void BuilderCallback(void* frame, int code, double value);
    static void DataChanged(void* frame, const void* key);
    static void ProjectsChanged(void* frame, TvkObservableArrayBase* array, int kind, int first, int last);
    void CreateControls();
    void GenerateProjectsJob(TvkMultiLevelProgress* progress);
    wxString BatchListBase();

    void OnClose(wxCloseEvent& event);
    void OnBrowseTemplate(wxCommandEvent& event);
    void OnBrowseBatchList(wxCommandEvent& event);
    void OnGenerate(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);

    TorxBatchBuilderProjectSmartListCtrl* m_List = nullptr;
    wxFlexGridSizer* m_Grid = nullptr;
    wxChoice* m_TemplateChoice = nullptr;
    TorxBatchBuilder m_Builder;
    TorxDataUnit* m_DataUnit = nullptr;
    bool m_OfferCurrentProject = false;
    std::vector<wxString> m_TemplateFiles;
    int m_NewEmptyIndex = 0;
    int m_CurrentProjectIndex = -1;
    int m_FirstTemplateIndex = 1;
    int m_OtherIndex = 1;
    BatchBuilderFrameData m_Data;
    TbqodControlLinkList m_Links;
    TbqFormPos m_FormPos;
    TbqWrittenFiles m_GeneratedFiles;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(BatchBuilderFrame);
};

// Creates the single batch builder window unless it exists, then shows it.
void ShowBatchBuilderFrame(wxWindow* parent, TorxDataUnit* dataUnit, bool offerCurrentProject);
// The single batch builder window, null while there is none.
BatchBuilderFrame* GetBatchBuilderFrame();
