// The presenter of the windowed modes.
#include "TorxWindowedPresenter.h"

#include "OrvexTestReport.h"
#include "TbqMessageDialog.h"
#include "TbqProgressWindow.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/utils.h>

namespace
{
int ShowMessageDialog(const wxString& message, int iconStyle, bool html, const std::vector<TbqMessageButton>& buttons,
                      const wxString& checkBoxLabel, bool* ticked)
{
    // Reported before the dialog opens, because Execute does not return until it has been
    // answered.
    ReportTestEvent(message);
    TbqMessageDialog dialog(TorxWindowedPresenter::ParentOrTopWindow(nullptr), message, !html, iconStyle);
    for (const TbqMessageButton& button : buttons)
        dialog.AddButton(button);
    // Without a label there is no check box; Present relies on this when it passes a null ticked.
    if (!checkBoxLabel.empty())
        dialog.EnableDontAskAgain(checkBoxLabel);
    return dialog.Execute(ticked);
}
}

wxWindow* TorxWindowedPresenter::ParentOrTopWindow(wxWindow* parent)
{
    if (parent)
        return parent;
    // Null when there is no application object or it has no top window, so callers must cope with
    // a null parent.
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

TorxWindowedPresenter::TorxWindowedPresenter() = default;

// Defined here, where wx/utils.h completes wxWindowDisabler; the header only declares it, and
// destroying the unique_ptr elements needs the full type.
TorxWindowedPresenter::~TorxWindowedPresenter() = default;

int TorxWindowedPresenter::Present(const wxString& message, int iconStyle, bool html,
                                   const std::vector<TbqMessageButton>& buttons)
{
    return ShowMessageDialog(message, iconStyle, html, buttons, wxString(), nullptr);
}

int TorxWindowedPresenter::PresentWithCheckBox(const wxString& message, int iconStyle,
                                               const std::vector<TbqMessageButton>& buttons,
                                               const wxString& checkBoxLabel, bool& checked)
{
    // Gives the caller's variable a defined value whatever the dialog writes to it.
    checked = false;
    return ShowMessageDialog(message, iconStyle, false, buttons, checkBoxLabel, &checked);
}

bool TorxWindowedPresenter::PresentFileDialog(const TbqFileDialogRequest& request, TbqFileDialogAnswer& answer)
{
    wxFileDialog dialog(ParentOrTopWindow(request.parent), request.title, request.folder, request.fileName,
                        request.filter, request.style, wxDefaultPosition, wxDefaultSize, request.name);
    // The toolkit's dialog names itself; its position is kept under the request's name.
    dialog.SetName(request.name);
    // On cancel the answer is left untouched.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxArrayString paths;
    // GetPath is meant for single selection only, so the request's style decides which call is
    // used; both end up as one list.
    if (request.style & wxFD_MULTIPLE)
        dialog.GetPaths(paths);
    else
        paths.push_back(dialog.GetPath());
    answer.paths.assign(paths.begin(), paths.end());
    answer.folder = dialog.GetDirectory();
    answer.filterIndex = dialog.GetFilterIndex();
    return !answer.paths.empty();
}

bool TorxWindowedPresenter::PresentFolderDialog(const TbqFolderDialogRequest& request, wxString& folder)
{
    wxDirDialog dialog(ParentOrTopWindow(request.parent), request.prompt, request.folder,
                       wxDD_DEFAULT_STYLE | (request.mustExist ? wxDD_DIR_MUST_EXIST : 0), wxDefaultPosition,
                       wxDefaultSize, request.name);
    // As with the file dialog, the name is set again after construction so that it is the
    // request's.
    dialog.SetName(request.name);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    folder = dialog.GetPath();
    return true;
}

bool TorxWindowedPresenter::EnableWindow(wxWindow* window, bool enable)
{
    // From here on null means that no window was given and there is no top window either; it
    // counts as not enabled, so disabling then does nothing.
    window = ParentOrTopWindow(window);
    const bool wasEnabled = window && window->IsEnabled();
    // A window already disabled stays as it is: its caller enables it only when this call
    // found it enabled.
    if (!enable)
    {
        // A wxWindowDisabler disables the top-level windows for as long as it lives. In a nested
        // call the window is already disabled, so nothing is pushed and false is returned; that
        // inner caller must not enable, or it would pop the outer caller's entry.
        if (wasEnabled)
            m_Disablers.push_back(std::make_unique<wxWindowDisabler>());
    }
    else if (!m_Disablers.empty())
    {
        // Destroying the newest disabler undoes the latest effective disable, so enables must come
        // in the reverse order of disables.
        m_Disablers.pop_back();
    }
    return wasEnabled;
}

TvkMultiLevelProgress* TorxWindowedPresenter::GetJobProgress()
{
    // The pointer belongs to the running window, so it should be fetched anew rather than kept
    // beyond the job.
    TbqProgressWindow* running = TbqProgressWindow::GetRunning();
    return running ? &running->GetProgress() : nullptr;
}

bool TorxWindowedPresenter::RunProgressJob(wxWindow* parent, const std::function<void(TvkMultiLevelProgress*)>& job,
                                           int lineCount, bool askBeforeCancel, bool flag)
{
    RunWithProgressWindow(parent, job, lineCount, askBeforeCancel, flag);
    // True regardless of how the job ended; the result does not tell whether it was cancelled.
    return true;
}
