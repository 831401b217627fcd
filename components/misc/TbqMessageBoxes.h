// The message boxes every window and command uses, shown through one installed presenter.
#pragma once

#include "TbqFileDialogRequest.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class TbqConfig;
class TorxProject;
struct TorxLensParams;
struct TorxParamPair;
class TvkMemBitmap;
class TvkMultiLevelProgress;
class wxWindow;

// Icon styles: wxICON_WARNING (256), wxICON_ERROR (512), wxICON_QUESTION (1024),
// wxICON_INFORMATION (2048). Button ids: wxID_OK (5100), wxID_CANCEL (5101), wxID_YES
// (5103), wxID_NO (5104).
struct TbqMessageButton
{
    int id;
    wxString label;
    // Greyed out while the message's check box is ticked.
    bool disabledWhileChecked = false;

    bool operator==(const TbqMessageButton&) const = default;
};

// Shows a message modally and returns the id of the button the user pressed. The user
// interface installs the dialog; tests install a recorder.
class TbqMessagePresenter
{
public:
    virtual ~TbqMessagePresenter() = default;
    virtual int Present(const wxString& message, int iconStyle, bool html,
                        const std::vector<TbqMessageButton>& buttons) = 0;
    // The same with a check box of the label under the text, unticked at first; checked
    // receives its state when the message closes. A presenter without check boxes shows the
    // message alone.
    virtual int PresentWithCheckBox(const wxString& message, int iconStyle,
                                    const std::vector<TbqMessageButton>& buttons, const wxString& checkBoxLabel,
                                    bool& checked)
    {
        (void)checkBoxLabel;
        checked = false;
        return Present(message, iconStyle, false, buttons);
    }
    // A file chooser; true with the answer filled when it ended with OK. A presenter
    // without file dialogs answers Cancel.
    virtual bool PresentFileDialog(const TbqFileDialogRequest& request, TbqFileDialogAnswer& answer)
    {
        (void)request;
        (void)answer;
        return false;
    }
    // The optimiser's result in project for acceptance; false rejects it. Without windows
    // nothing is accepted.
    virtual bool ShowOptimizerResultsDialog(wxWindow* /*window*/, TorxProject& /*project*/, bool /*usePanoTools*/)
    {
        return false;
    }
    // The script for reading and editing in place; false cancels. Without windows: false.
    virtual bool ShowScript(wxWindow* /*window*/, wxString& /*script*/, const wxString& /*caption*/) { return false; }
    // Enables or disables the window and returns whether it was enabled; without windows
    // nothing happens.
    virtual bool EnableWindow(wxWindow* /*window*/, bool /*enable*/) { return false; }
    // The progress object of a job run from a window; null gives the job one that shows
    // nothing.
    virtual TvkMultiLevelProgress* GetJobProgress() { return nullptr; }
    // Runs a long job over the parent with its progress shown and Cancel throwing TvkAbort
    // out of the job; what the job throws reaches the caller. lineCount: text lines shown (1
    // to 3); askBeforeCancel: Cancel asks first; flag has no effect. False when the presenter
    // shows no progress: the caller then runs the job itself.
    virtual bool RunProgressJob(wxWindow* /*parent*/, const std::function<void(TvkMultiLevelProgress*)>& /*job*/,
                                int /*lineCount*/, bool /*askBeforeCancel*/, bool /*flag*/)
    {
        return false;
    }
    // The camera and lens values for editing in place: focal length and sensor diagonal in mm
    // (-1 unknown), the converter factor and the fisheye choice; the limits and the aspect
    // (width / height) guide the user. True on OK; without windows: Cancel, nothing changed.
    virtual bool ShowExifDialog(wxWindow* /*window*/, double /*aspect*/, double& /*focalLength*/,
                                double& /*sensorDiagonal*/, double& /*focalMultiplier*/, bool& /*fisheye*/,
                                int /*maxFocalLength*/, double /*maxMultiplier*/, int /*maxEquivFocalLength*/,
                                const wxString& /*make*/, const wxString& /*model*/)
    {
        return false;
    }
    // A folder chooser; true with the chosen folder when it ended with OK. Without windows:
    // Cancel.
    virtual bool PresentFolderDialog(const TbqFolderDialogRequest& /*request*/, wxString& /*folder*/) { return false; }
    // The question how bracketed exposures are treated, the link mode (0 link, 1 no link,
    // 2 no HDR) and the HDR method for editing in place; true on OK. Without windows: Cancel.
    virtual bool ShowBracketedExposuresDialog(wxWindow* /*window*/, const wxString& /*text*/, int& /*linkMode*/,
                                              int& /*hdrMethod*/)
    {
        return false;
    }
    // The lens database over the lens, shift (d, e) and shear (g, t) for editing in place;
    // differs: the entries it is opened for disagree, allShared: they all use the shared
    // lens. True when a lens was chosen. Without windows: Cancel.
    virtual bool ShowLensDatabaseDialog(wxWindow* /*window*/, TorxLensParams& /*lens*/, TorxParamPair& /*shift*/,
                                        TorxParamPair& /*shear*/, bool /*differs*/, bool /*allShared*/)
    {
        return false;
    }
    // The Correct command's dialog: the source beside its corrected form, the choice between
    // saving a copy and overwriting (only when overwriteOffered) and the JPEG quality (0 to
    // 100, only when qualityShown), both starting at and left in the values passed. Returns
    // wxID_YES (save), wxID_YESTOALL (save all), wxID_NO (skip) or wxID_CANCEL; without
    // windows wxID_CANCEL.
    virtual int ShowCorrectDialog(wxWindow* /*window*/, TvkMemBitmap& /*source*/, TvkMemBitmap& /*corrected*/,
                                  bool /*overwriteOffered*/, bool /*qualityShown*/, bool& /*overwrite*/,
                                  int& /*quality*/, TbqConfig& /*config*/)
    {
        return wxID_CANCEL;
    }
};

// Replaces the presenter (null: none); returns the one installed before. Without one the
// message goes to standard error, a message with only OK is answered OK and every question
// Cancel, so that nothing goes on that nobody confirmed.
TbqMessagePresenter* SetMessagePresenter(TbqMessagePresenter* presenter);
// Whether a presenter is installed: without one (the console modes) nobody can answer a
// window of the presenter's own.
bool HasMessagePresenter();

// A question with buttons of its own, through the presenter; returns the pressed button's
// id, or wxID_CANCEL when nobody can answer.
int PresentMessage(const wxString& message, int iconStyle, bool html, const std::vector<TbqMessageButton>& buttons);

// A plain-text message with a check box; an empty label shows none. Returns the pressed
// button's id; checked tells whether the box was ticked.
int ShowMessageWithCheckBox(const wxString& message, int iconStyle, const std::vector<TbqMessageButton>& buttons,
                            const wxString& checkBoxLabel, bool& checked);

// OK, and Cancel when asked; returns the pressed button's id.
int ShowMessageBox(const wxString& message, int iconStyle, bool withCancel, bool html);

bool AskOkCancel(const wxString& message);
void ShowWarningMessage(const wxString& message);
void ShowInfoMessage(const wxString& message);
void ShowInfoMessageEx(const wxString& htmlMessage);
void ShowErrorMessage(const wxString& message);
void ShowErrorMessageEx(const wxString& htmlMessage);
// Returns when OK was pressed; any other answer throws TvkAbort.
void AskOkCancelOrAbort(const wxString& message);
// The warning question with OK and Cancel, true for OK: the question the project's
// WarnOkCancelOrAbort asks once installed with SetWarningFunction.
bool AskWarningOkCancel(const wxString& message);
// Warning with Yes, No and Cancel: true for Yes, false for No; Cancel throws TvkAbort.
bool AskYesNoOrAbort(const wxString& message);
// Question with Yes, No and, when asked, Cancel: true for Yes, false for No; any other
// answer throws TvkAbort.
bool AskYesNo(const wxString& message, bool withCancel);

// Shows the file chooser through the presenter; false (Cancel) when nobody can answer or the
// user did not choose OK. The answer is cleared first.
bool PresentFileDialog(const TbqFileDialogRequest& request, TbqFileDialogAnswer& answer);
// A question with a do-not-ask-again box: the buttons, a box label (empty: no box).
struct TbqMessageDialogQuestion
{
    wxString text;
    int iconStyle = 0;
    std::vector<TbqMessageButton> buttons;
    wxString checkBoxLabel;
};

struct TbqMessageDialogAnswer
{
    int id = 0;
    bool ticked = false;
};

// Through the presenter. Without one the answer is Cancel when offered, else the last button,
// never ticked.
TbqMessageDialogAnswer AskMessageDialog(const TbqMessageDialogQuestion& question);

// The presenter's calls of the same names; false, or nothing, without a presenter.
bool ShowOptimizerResultsDialog(wxWindow* window, TorxProject& project, bool usePanoTools);
bool ShowScript(wxWindow* window, wxString& script, const wxString& caption);
bool EnablePresentedWindow(wxWindow* window, bool enable);
TvkMultiLevelProgress* GetPresentedJobProgress();
// The presenter's RunProgressJob; false, with the job not run, without a presenter.
bool RunPresentedProgressJob(wxWindow* parent, const std::function<void(TvkMultiLevelProgress*)>& job, int lineCount,
                             bool askBeforeCancel, bool flag);
bool ShowExifDialog(wxWindow* window, double aspect, double& focalLength, double& sensorDiagonal,
                    double& focalMultiplier, bool& fisheye, int maxFocalLength, double maxMultiplier,
                    int maxEquivFocalLength, const wxString& make, const wxString& model);
bool ShowBracketedExposuresDialog(wxWindow* window, const wxString& text, int& linkMode, int& hdrMethod);
// Shows the folder chooser through the presenter; false (Cancel) when nobody can answer, the
// user did not choose OK or chose nothing. The folder is cleared first.
bool PresentFolderDialog(const TbqFolderDialogRequest& request, wxString& folder);
bool ShowLensDatabaseDialog(wxWindow* window, TorxLensParams& lens, TorxParamPair& shift, TorxParamPair& shear,
                            bool differs, bool allShared);
int ShowCorrectDialog(wxWindow* window, TvkMemBitmap& source, TvkMemBitmap& corrected, bool overwriteOffered,
                      bool qualityShown, bool& overwrite, int& quality, TbqConfig& config);
