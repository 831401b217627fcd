// The windowed presenter's settings dialogs.
#include "TorxSettingsPresenter.h"

#include "BracketedExposuresDialog.h"
#include "CorrectDialog.h"
#include "ExifDialog.h"
#include "LensDatabaseDialog.h"
#include "OptimizerResultsDialog.h"
#include "ScriptDialog.h"
#include "TorxUserFolders.h"


// Puts the settings dialogs behind the presenter's interface, so that callers deal in plain values
// and a result. The optimiser, script, lens value and exposure dialogs live on the stack for one
// modal run, while the lens database and Correct requests go straight on to functions of their
// own. Values travel in through the constructor and, after OK, back out through the reference
// parameters.
bool TorxSettingsPresenter::ShowOptimizerResultsDialog(wxWindow* window, TorxProject& project, bool usePanoTools)
{
    OptimizerResultsDialog dialog(ParentOrTopWindow(window), project, usePanoTools);
    return dialog.ShowModal() == wxID_OK;
}

bool TorxSettingsPresenter::ShowScript(wxWindow* window, wxString& script, const wxString& caption)
{
    ScriptDialog dialog(ParentOrTopWindow(window), script, caption);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Reached only after OK, so a cancelled view leaves the caller's script as it was.
    script = dialog.GetScript();
    return true;
}

bool TorxSettingsPresenter::ShowExifDialog(wxWindow* window, double /*aspect*/, double& focalLength,
                                           double& sensorDiagonal, double& focalMultiplier, bool& fisheye,
                                           int maxFocalLength, double maxMultiplier, int maxEquivFocalLength,
                                           const wxString& make, const wxString& model)
{
    // The three fisheye limits arrive as separate arguments, in a different order from the one
    // used here; assigning them by name keeps the two focal lengths, both int, from being swapped.
    TorxFisheyeLimits limits;
    limits.maxFocalLength = maxFocalLength;
    limits.maxEquivFocalLength = maxEquivFocalLength;
    limits.maxMultiplier = maxMultiplier;
    ExifDialog dialog(ParentOrTopWindow(window), {focalLength, sensorDiagonal, focalMultiplier, fisheye}, limits,
                      make, model);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The reference points into the dialog, so the four values are copied out before the dialog
    // goes out of scope. A caller that gets false finds its variables untouched by this method.
    const TorxExifValues& values = dialog.GetValues();
    focalLength = values.focalLength;
    sensorDiagonal = values.sensorDiagonal;
    focalMultiplier = values.focalMultiplier;
    fisheye = values.fisheye;
    return true;
}

bool TorxSettingsPresenter::ShowBracketedExposuresDialog(wxWindow* window, const wxString& text, int& linkMode,
                                                         int& hdrMethod)
{
    BracketedExposuresDialog dialog(ParentOrTopWindow(window), text, linkMode, hdrMethod);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Both answers are read together after OK, so the caller never gets a new link mode with an
    // old HDR method.
    linkMode = dialog.GetLinkMode();
    hdrMethod = dialog.GetHdrMethod();
    return true;
}

bool TorxSettingsPresenter::ShowLensDatabaseDialog(wxWindow* window, TorxLensParams& lens, TorxParamPair& shift,
                                                   TorxParamPair& shear, bool /*differs*/, bool /*allShared*/)
{
    return ChooseFromLensDatabase(ParentOrTopWindow(window), GetUserDataFile("lensdb.orl"), lens, shift, shear);
}

int TorxSettingsPresenter::ShowCorrectDialog(wxWindow* window, TvkMemBitmap& source, TvkMemBitmap& corrected,
                                             bool overwriteOffered, bool qualityShown, bool& overwrite, int& quality,
                                             TbqConfig& config)
{
    // The result is a button id rather than a bool, because the command has to tell more answers
    // apart than accepted and cancelled.
    return RunCorrectDialog(ParentOrTopWindow(window), source, corrected, overwriteOffered, qualityShown, overwrite,
                            quality, config);
}

std::unique_ptr<TorxWindowedPresenter> CreateSettingsPresenter()
{
    return std::make_unique<TorxSettingsPresenter>();
}
