// The dialog that asks for the yaw of the first image and the step between the images when
// the yaws of several images are spread evenly.
#pragma once

#include "TbqLockableObservable.h"
#include "TbqodControlLinkList.h"

#include <wx/dialog.h>

#include <memory>

enum
{
    kFillYawStartId = wxID_HIGHEST + 1,
    kFillYawStepId,
};

// What the dialog edits: its two text boxes are linked to these.
struct TorxFillYawValues : TbqLockableObservable
{
    double start = 0.0;
    double step = 0.0;
};

class FillYawDialog : public wxDialog
{
public:
    // For creation by class name: no window, no controls.
    FillYawDialog();
    // The step starts at 360 / imageCount (imageCount at least 1).
    FillYawDialog(wxWindow* parent, int imageCount);
    ~FillYawDialog() override;

    const TorxFillYawValues& GetValues() const { return *m_Values; }

private:
    void CreateControls();

    std::unique_ptr<TorxFillYawValues> m_Values;
    TbqodControlLinkList m_Links;

    wxDECLARE_DYNAMIC_CLASS(FillYawDialog);
};

// Runs the dialog modally; on OK true with start and step set, else false and both as they were.
bool ShowFillYawDialog(wxWindow* parent, int imageCount, double& start, double& step);
