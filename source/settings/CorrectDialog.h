// The Correct command's dialog: a source image beside its corrected form, how the result is
// saved and the JPEG quality, closed with "保存", "保存全部", "跳过" or "取消(&C)".
#pragma once

#include "TbqFormPos.h"

#include <wx/dialog.h>

class TbqConfig;
class TvkMemBitmap;
class wxRadioButton;
class wxTextCtrl;

struct TorxCorrectChoice
{
    bool overwrite = false;
    // 0 to 100.
    int quality = 100;
};

class CorrectDialog : public wxDialog
{
public:
    // For creation by class name: no window, no controls.
    CorrectDialog() = default;
    // The views are named "source" and "corrected", the radio buttons "copy" ("保存副本") and
    // "overwrite" ("覆写"), the quality box "quality". Overwriting is offered only when asked
    // and is off otherwise; the quality row shows only when asked. The window's place is kept
    // in config under the form name "修正对话框".
    CorrectDialog(wxWindow* parent, TvkMemBitmap& source, TvkMemBitmap& corrected, bool overwriteOffered,
                  bool qualityShown, const TorxCorrectChoice& choice, TbqConfig& config);

    // What the controls hold: valid once a save button closed the dialog.
    const TorxCorrectChoice& GetChoice() const { return m_Choice; }
    // Reads the controls; a quality that is no number from 0 to 100 shows the link's message
    // box and gives false, the choice unchanged. The quality is taken to the nearest integer.
    bool TakeChoice();

private:
    void OnButton(wxCommandEvent& event);

    TorxCorrectChoice m_Choice;
    bool m_OverwriteOffered = false;
    bool m_QualityShown = false;
    wxRadioButton* m_Overwrite = nullptr;
    wxTextCtrl* m_Quality = nullptr;
    TbqFormPos m_FormPos;

    wxDECLARE_DYNAMIC_CLASS(CorrectDialog);
};

// Shows the dialog modally and returns the id of the button that closed it: wxID_YES,
// wxID_YESTOALL, wxID_NO or wxID_CANCEL. The two saves write the choice back into overwrite
// and quality; the others leave them.
int RunCorrectDialog(wxWindow* parent, TvkMemBitmap& source, TvkMemBitmap& corrected, bool overwriteOffered,
                     bool qualityShown, bool& overwrite, int& quality, TbqConfig& config);
