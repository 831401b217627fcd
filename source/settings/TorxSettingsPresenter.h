// The windowed presenter with the settings dialogs: the optimiser results, the script view,
// the camera and lens values, the lens database, the Correct command's dialog and the
// bracketed exposures question.
#pragma once

#include "TorxWindowedPresenter.h"

#include <memory>

class TorxSettingsPresenter : public TorxWindowedPresenter
{
public:
    // Each dialog is modal over the window passed, or the application's top window.
    bool ShowOptimizerResultsDialog(wxWindow* window, TorxProject& project, bool usePanoTools) override;
    bool ShowScript(wxWindow* window, wxString& script, const wxString& caption) override;
    bool ShowExifDialog(wxWindow* window, double aspect, double& focalLength, double& sensorDiagonal,
                        double& focalMultiplier, bool& fisheye, int maxFocalLength, double maxMultiplier,
                        int maxEquivFocalLength, const wxString& make, const wxString& model) override;
    bool ShowBracketedExposuresDialog(wxWindow* window, const wxString& text, int& linkMode, int& hdrMethod) override;
    // Over the user's "lensdb.orl".
    bool ShowLensDatabaseDialog(wxWindow* window, TorxLensParams& lens, TorxParamPair& shift, TorxParamPair& shear,
                                bool differs, bool allShared) override;
    int ShowCorrectDialog(wxWindow* window, TvkMemBitmap& source, TvkMemBitmap& corrected, bool overwriteOffered,
                          bool qualityShown, bool& overwrite, int& quality, TbqConfig& config) override;
};

// For SetWindowedPresenterFactory.
std::unique_ptr<TorxWindowedPresenter> CreateSettingsPresenter();
