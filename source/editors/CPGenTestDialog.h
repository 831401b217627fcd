// The control-point generator test dialog: the generator's settings typed in and a run over a copy of the project.
#pragma once

#include <wx/dialog.h>

#include <memory>

class TorxDataUnit;
class TorxProject;
class TorxProjectBitmapCollection;
class TvkMultiLevelProgress;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

enum
{
    kCPGenTestButtonId = 10521,
};

class CPGenTestDialog : public wxDialog
{
public:
    // The twelve settings the dialog types, in the generator's order.
    static constexpr int kSettingCount = 12;

    // For creation by class name; Create makes the window.
    CPGenTestDialog();
    CPGenTestDialog(wxWindow* parent, TorxDataUnit* dataUnit);
    ~CPGenTestDialog() override;

    // The controls, preset to the generator's defaults, and a copy of the data unit's project;
    // the runs read the source images from the data unit's collection, which outlives the dialog.
    bool Create(wxWindow* parent, TorxDataUnit* dataUnit);

    // Runs a generator with the typed settings, per-project limit 1,000,000, over every image of
    // the dialog's project. Every text is converted before the run: one that is not a number
    // throws its TvkException; a cancel seen by progress throws TvkAbort. The generator is freed
    // on every path. Afterwards the result text shows the project's control-point count.
    void RunTest(TvkMultiLevelProgress* progress);

    wxTextCtrl* GetSettingText(int index) const { return m_Settings[index]; }
    wxTextCtrl* GetResultText() const { return m_Result; }
    wxChoice* GetConsensusChoice() const { return m_Consensus; }
    wxCheckBox* GetFineTuneBox() const { return m_FineTune; }
    TorxProject* GetTestProject() const { return m_Project.get(); }

private:
    void CreateControls();
    // The button's command: RunTest in the progress window, with one text line and Cancel
    // that aborts without asking. What the run throws passes on to the safety net.
    void OnTest(wxCommandEvent& event);

    wxTextCtrl* m_Settings[kSettingCount] = {};
    wxTextCtrl* m_Result = nullptr;
    wxChoice* m_Consensus = nullptr;
    wxCheckBox* m_FineTune = nullptr;
    std::unique_ptr<TorxProject> m_Project;
    // Handed to the generator as the source of the images' bitmaps.
    TorxProjectBitmapCollection* m_Sources = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CPGenTestDialog);
    wxDECLARE_EVENT_TABLE();
};
