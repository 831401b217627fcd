// The message boxes every window and command uses, shown through one installed presenter.
#include "TbqMessageBoxes.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace
{
// A local static is built on first use, so a presenter can be installed even during static
// initialisation. The atomic covers the pointer alone: nothing here owns or deletes the presenter,
// and whoever installs one must keep it alive until calls already using it have returned.
std::atomic<TbqMessagePresenter*>& InstalledPresenter()
{
    static std::atomic<TbqMessagePresenter*> presenter{nullptr};
    return presenter;
}

// The UTF-8 label is the text handed to the translation, so changing a label also changes what is
// looked up.
TbqMessageButton Button(int id, const char* utf8Label)
{
    return {id, TranslateText(wxString::FromUTF8(utf8Label))};
}

// Without a presenter nobody can answer: the message goes to standard error.
int PresentWithoutPresenter(const wxString& message, const std::vector<TbqMessageButton>& buttons)
{
    std::fprintf(stderr, "%s\n", message.utf8_str().data());
    // Only a lone OK button counts as answered. Any other set gives wxID_CANCEL even if it has no
    // such button: Yes and No alone still yield 5101, which AskYesNoButtons turns into TvkAbort.
    return buttons.size() == 1 && buttons[0].id == wxID_OK ? wxID_OK : wxID_CANCEL;
}

// A failed internal check tells a user nothing they can act on: a box shows what to do,
// and the check's own text goes to standard error for whoever looks into it.
wxString ShownText(const wxString& message)
{
    // Ordinary messages pass unchanged; only the text of a failed check is replaced.
    if (!HoldsAssertionFailure(message))
        return message;
    std::fprintf(stderr, "%s\n", message.utf8_str().data());
    return TranslateText(
        wxString::FromUTF8("此操作因 Orvex 的一项内部检查失败而停止。请保存你的方案，重新启动 Orvex 后再试一次。"));
}

// Yes and No keep their labels exactly as the dialogs have always shown them.
bool AskYesNoButtons(const wxString& message, int iconStyle, bool withCancel)
{
    std::vector<TbqMessageButton> buttons{Button(wxID_YES, "是(&Y)"), Button(wxID_NO, "否(&N)")};
    if (withCancel)
        buttons.push_back(Button(wxID_CANCEL, "取消"));
    const int pressed = PresentMessage(message, iconStyle, false, buttons);
    // Anything but Yes or No aborts, even when no Cancel button was offered, so an unanswered
    // question is never taken for No.
    if (pressed != wxID_YES && pressed != wxID_NO)
        throw TvkAbort();
    return pressed == wxID_YES;
}
}

TbqMessagePresenter* SetMessagePresenter(TbqMessagePresenter* presenter)
{
    // The exchange swaps and returns the old pointer in one step, so a caller can put it back
    // later without missing an installation in between.
    return InstalledPresenter().exchange(presenter);
}

bool HasMessagePresenter()
{
    return InstalledPresenter().load() != nullptr;
}

int PresentMessage(const wxString& message, int iconStyle, bool html, const std::vector<TbqMessageButton>& buttons)
{
    // The pointer is loaded once, so the test and the call use the same presenter even if another
    // thread replaces it in between.
    if (TbqMessagePresenter* presenter = InstalledPresenter().load())
        return presenter->Present(ShownText(message), iconStyle, html, buttons);
    // Passes the original message rather than ShownText, which would print a failed check's text
    // and then have its replacement printed as well.
    return PresentWithoutPresenter(message, buttons);
}

int ShowMessageWithCheckBox(const wxString& message, int iconStyle, const std::vector<TbqMessageButton>& buttons,
                            const wxString& checkBoxLabel, bool& checked)
{
    // Set before any branch, so the box reads as unticked on the paths that show none.
    checked = false;
    if (checkBoxLabel.empty())
        return PresentMessage(message, iconStyle, false, buttons);
    if (TbqMessagePresenter* presenter = InstalledPresenter().load())
        return presenter->PresentWithCheckBox(ShownText(message), iconStyle, buttons, checkBoxLabel, checked);
    return PresentWithoutPresenter(message, buttons);
}

int ShowMessageBox(const wxString& message, int iconStyle, bool withCancel, bool html)
{
    // When OK stays the only button, the message counts as answered without a presenter; adding
    // Cancel makes the same call return wxID_CANCEL.
    std::vector<TbqMessageButton> buttons{Button(wxID_OK, "确定")};
    if (withCancel)
        buttons.push_back(Button(wxID_CANCEL, "取消"));
    return PresentMessage(message, iconStyle, html, buttons);
}

bool AskOkCancel(const wxString& message)
{
    // Without a presenter this is false, because two buttons are offered.
    return ShowMessageBox(message, wxICON_QUESTION, true, false) == wxID_OK;
}

void ShowWarningMessage(const wxString& message)
{
    ShowMessageBox(message, wxICON_WARNING, false, false);
}

void ShowInfoMessage(const wxString& message)
{
    ShowMessageBox(message, wxICON_INFORMATION, false, false);
}

void ShowInfoMessageEx(const wxString& htmlMessage)
{
    // The text is passed on as HTML, so a caller must escape any plain text it puts into it.
    ShowMessageBox(htmlMessage, wxICON_INFORMATION, false, true);
}

void ShowErrorMessage(const wxString& message)
{
    ShowMessageBox(message, wxICON_ERROR, false, false);
}

void ShowErrorMessageEx(const wxString& htmlMessage)
{
    ShowMessageBox(htmlMessage, wxICON_ERROR, false, true);
}

void AskOkCancelOrAbort(const wxString& message)
{
    // Callers need no result to test: the exception leaves the command, also when no presenter is
    // installed.
    if (!AskOkCancel(message))
        throw TvkAbort();
}

bool AskWarningOkCancel(const wxString& message)
{
    return ShowMessageBox(message, wxICON_WARNING, true, false) == wxID_OK;
}

bool AskYesNoOrAbort(const wxString& message)
{
    return AskYesNoButtons(message, wxICON_WARNING, true);
}

bool AskYesNo(const wxString& message, bool withCancel)
{
    // Even with withCancel false this can throw, as when no presenter is installed, so callers
    // must let TvkAbort through.
    return AskYesNoButtons(message, wxICON_QUESTION, withCancel);
}

bool PresentFileDialog(const TbqFileDialogRequest& request, TbqFileDialogAnswer& answer)
{
    // Clears paths left from an earlier request, which could otherwise be read as a new choice.
    answer = TbqFileDialogAnswer();
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    // A dialog that says OK with nothing chosen has chosen nothing.
    return presenter && presenter->PresentFileDialog(request, answer) && !answer.paths.empty();
}

TbqMessageDialogAnswer AskMessageDialog(const TbqMessageDialogQuestion& question)
{
    TbqMessageDialogAnswer answer;
    if (TbqMessagePresenter* presenter = InstalledPresenter().load())
    {
        // ShownText is called once, before the choice of box, so that a failed check is written to
        // standard error a single time.
        const wxString text = ShownText(question.text);
        // Only the check box call receives answer.ticked; without a label it keeps its initial
        // false.
        answer.id = question.checkBoxLabel.empty()
                        ? presenter->Present(text, question.iconStyle, false, question.buttons)
                        : presenter->PresentWithCheckBox(text, question.iconStyle, question.buttons,
                                                         question.checkBoxLabel, answer.ticked);
        return answer;
    }
    std::fprintf(stderr, "%s\n", question.text.utf8_str().data());
    const auto& buttons = question.buttons;
    const bool cancelOffered = std::any_of(buttons.begin(), buttons.end(),
                                           [](const TbqMessageButton& b) { return b.id == wxID_CANCEL; });
    // Unlike PresentMessage, this answers with a button that was offered. Yes and No give No
    // (5104), Yes, No and Cancel give 5101, and a lone OK gives OK. The test for an empty list
    // must come before back(), which needs an element.
    answer.id = cancelOffered || buttons.empty() ? wxID_CANCEL : buttons.back().id;
    return answer;
}

bool ShowOptimizerResultsDialog(wxWindow* window, TorxProject& project, bool usePanoTools)
{
    // Without a presenter the test stops at the null pointer, and the false result reads as a
    // rejected optimisation.
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter && presenter->ShowOptimizerResultsDialog(window, project, usePanoTools);
}

// The script is edited in place through the reference; without a presenter it stays as passed.
bool ShowScript(wxWindow* window, wxString& script, const wxString& caption)
{
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter && presenter->ShowScript(window, script, caption);
}

bool EnablePresentedWindow(wxWindow* window, bool enable)
{
    // False has two meanings here: the presenter's own answer about the window, or no presenter at
    // all, in which case the window is left as it was.
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter && presenter->EnableWindow(window, enable);
}

// Null comes back both without a presenter and from one that keeps the default GetJobProgress, so
// callers must handle it in either case.
TvkMultiLevelProgress* GetPresentedJobProgress()
{
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter ? presenter->GetJobProgress() : nullptr;
}

bool RunPresentedProgressJob(wxWindow* parent, const std::function<void(TvkMultiLevelProgress*)>& job, int lineCount,
                             bool askBeforeCancel, bool flag)
{
    // The job is not started when no presenter exists, so a caller that needs the work done must
    // run it itself on false. An exception from the job is not caught here.
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter && presenter->RunProgressJob(parent, job, lineCount, askBeforeCancel, flag);
}

bool ShowExifDialog(wxWindow* window, double aspect, double& focalLength, double& sensorDiagonal,
                    double& focalMultiplier, bool& fisheye, int maxFocalLength, double maxMultiplier,
                    int maxEquivFocalLength, const wxString& make, const wxString& model)
{
    // Without a presenter the four values passed by reference keep what the caller put in them.
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter && presenter->ShowExifDialog(window, aspect, focalLength, sensorDiagonal, focalMultiplier,
                                                  fisheye, maxFocalLength, maxMultiplier, maxEquivFocalLength,
                                                  make, model);
}

bool ShowBracketedExposuresDialog(wxWindow* window, const wxString& text, int& linkMode, int& hdrMethod)
{
    // On false without a presenter, linkMode and hdrMethod are unchanged.
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter && presenter->ShowBracketedExposuresDialog(window, text, linkMode, hdrMethod);
}

bool PresentFolderDialog(const TbqFolderDialogRequest& request, wxString& folder)
{
    // Cleared first so that the emptiness test below judges this dialog's choice; OK with an empty
    // folder counts as Cancel.
    folder.clear();
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter && presenter->PresentFolderDialog(request, folder) && !folder.empty();
}

bool ShowLensDatabaseDialog(wxWindow* window, TorxLensParams& lens, TorxParamPair& shift, TorxParamPair& shear,
                            bool differs, bool allShared)
{
    // The lens, shift and shear go to the presenter by reference, so a chosen lens is written
    // directly into the caller's values.
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter && presenter->ShowLensDatabaseDialog(window, lens, shift, shear, differs, allShared);
}

int ShowCorrectDialog(wxWindow* window, TvkMemBitmap& source, TvkMemBitmap& corrected, bool overwriteOffered,
                      bool qualityShown, bool& overwrite, int& quality, TbqConfig& config)
{
    // The answer is a button id rather than a bool, so the missing presenter maps to wxID_CANCEL,
    // with overwrite and quality left as passed.
    TbqMessagePresenter* presenter = InstalledPresenter().load();
    return presenter ? presenter->ShowCorrectDialog(window, source, corrected, overwriteOffered, qualityShown,
                                                    overwrite, quality, config)
                     : wxID_CANCEL;
}
