// The presenter of the windowed modes: messages, questions and choosers as real dialogs,
// long jobs in the progress window.
#pragma once

#include "TbqMessageBoxes.h"

#include <memory>
#include <vector>

class wxWindowDisabler;

class TorxWindowedPresenter : public TbqMessagePresenter
{
public:
    TorxWindowedPresenter();
    ~TorxWindowedPresenter() override;
    TorxWindowedPresenter(const TorxWindowedPresenter&) = delete;
    TorxWindowedPresenter& operator=(const TorxWindowedPresenter&) = delete;

    // The program's message dialog over the application's top window.
    int Present(const wxString& message, int iconStyle, bool html,
                const std::vector<TbqMessageButton>& buttons) override;
    int PresentWithCheckBox(const wxString& message, int iconStyle, const std::vector<TbqMessageButton>& buttons,
                            const wxString& checkBoxLabel, bool& checked) override;
    bool PresentFileDialog(const TbqFileDialogRequest& request, TbqFileDialogAnswer& answer) override;
    bool PresentFolderDialog(const TbqFolderDialogRequest& request, wxString& folder) override;
    // Disabling disables every top-level window until the matching enable, which restores
    // exactly those that were enabled; returns whether the window was enabled.
    bool EnableWindow(wxWindow* window, bool enable) override;
    // The progress object of the job running in the progress window, null when none runs.
    TvkMultiLevelProgress* GetJobProgress() override;
    bool RunProgressJob(wxWindow* parent, const std::function<void(TvkMultiLevelProgress*)>& job, int lineCount,
                        bool askBeforeCancel, bool flag) override;

    // The parent of a presented dialog: the window passed, or the application's top window.
    static wxWindow* ParentOrTopWindow(wxWindow* parent);

private:
    std::vector<std::unique_ptr<wxWindowDisabler>> m_Disablers;
};
