// The Correct command's dialog.
#include "CorrectDialog.h"

#include "TbqDialogPlacement.h"
#include "TbqValueLimits.h"
#include "TorxDialogButtons.h"
#include "TorxTranslateUtf8.h"
#include "TvkMemBitmap.h"

#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

// Shows a picture before and after correction and asks whether to save it, as a copy or over the
// original, and at which JPEG quality. RunCorrectDialog builds the dialog, shows it modally and
// hands the choice back only after a save. Inside, OnButton lets TakeChoice check the entries for
// the two save buttons, stores the window's position and ends the dialog with the button's id.
// m_Choice holds the last accepted choice, which is the opening one until TakeChoice succeeds.
wxIMPLEMENT_DYNAMIC_CLASS(CorrectDialog, wxDialog);

namespace
{
constexpr int kViewSide = 300;

// The picture scaled to fit a square of kViewSide, its aspect kept: the two are compared, not
// examined.
void AddView(wxWindow* parent, wxSizer* sizer, TvkMemBitmap& bitmap, const char* name)
{
    wxImage image;
    bitmap.ToWxImage(&image);
    // Keeps an empty picture away from the division below; it gets a blank square instead.
    if (image.IsOk() && image.GetWidth() > 0 && image.GetHeight() > 0)
    {
        // Pictures are only ever made smaller: 1200 x 900 gets the factor 0.25 and becomes 300 x
        // 225, while 200 x 100 stays as it is. The lower bound of 1 keeps a very narrow picture
        // from being scaled to a side of 0.
        const double scale = std::min(1.0, static_cast<double>(kViewSide) / std::max(image.GetWidth(), image.GetHeight()));
        image.Rescale(std::max(1, static_cast<int>(image.GetWidth() * scale)),
                      std::max(1, static_cast<int>(image.GetHeight() * scale)), wxIMAGE_QUALITY_BILINEAR);
    }
    else
        image.Create(kViewSide, kViewSide);
    auto* view = new wxStaticBitmap(parent, wxID_ANY, wxBitmap(image));
    view->SetName(name);
    sizer->Add(view, 1, wxALIGN_CENTER | wxALL, 5);
}

wxString QualityText(int quality)
{
    return wxString::Format("%d", quality);
}
}

CorrectDialog::CorrectDialog(wxWindow* parent, TvkMemBitmap& source, TvkMemBitmap& corrected, bool overwriteOffered,
                             bool qualityShown, const TorxCorrectChoice& choice, TbqConfig& config)
    : wxDialog(parent, wxID_ANY, TranslateUtf8("修正"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "CorrectDialog"),
      m_Choice(choice),
      m_OverwriteOffered(overwriteOffered),
      m_QualityShown(qualityShown)
{
    // What cannot be offered is never chosen.
    m_Choice.overwrite = m_Choice.overwrite && overwriteOffered;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* views = new wxBoxSizer(wxHORIZONTAL);
    AddView(this, views, source, "source");
    AddView(this, views, corrected, "corrected");
    top->Add(views, 1, wxEXPAND);

    auto* options = new wxBoxSizer(wxHORIZONTAL);
    auto* copy = new wxRadioButton(this, wxID_ANY, TranslateUtf8("保存副本"), wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP, wxDefaultValidator, "copy");
    // Without wxRB_GROUP it joins the group that the copy button started. Where overwriting is not
    // offered, it stays visible but disabled.
    m_Overwrite = new wxRadioButton(this, wxID_ANY, TranslateUtf8("覆写"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "overwrite");
    (m_Choice.overwrite ? m_Overwrite : copy)->SetValue(true);
    m_Overwrite->Enable(overwriteOffered);
    options->Add(copy, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    options->Add(m_Overwrite, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    options->AddSpacer(20);
    auto* qualityLabel = new wxStaticText(this, wxID_STATIC, TranslateUtf8("JPEG 品质:"));
    m_Quality = new wxTextCtrl(this, wxID_ANY, QualityText(m_Choice.quality), wxDefaultPosition,
                               wxSize(60, -1), 0, wxDefaultValidator, "quality");
    options->Add(qualityLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    options->Add(m_Quality, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The quality controls are created even when they are not shown, so m_Quality is always set;
    // TakeChoice then leaves the field unread.
    qualityLabel->Show(qualityShown);
    m_Quality->Show(qualityShown);
    top->Add(options, 0, wxEXPAND);

    AddButtonRow(this, top,
                 {{wxID_YES, "保存"}, {wxID_YESTOALL, "保存全部"}, {wxID_NO, "跳过"}, {wxID_CANCEL, "取消(&C)"}});
    SetSizer(top);
    // Button events travel up from the buttons to the dialog, so one handler serves the whole row.
    Bind(wxEVT_BUTTON, &CorrectDialog::OnButton, this);
    // The name is UTF-8: read in the C locale its Chinese characters would be lost.
    m_FormPos.Attach(this, &config, wxString::FromUTF8("修正对话框"), true, true);
    // The default size and place come first, so that a restored position can replace them.
    SizeAndCentreOnParent(*this, wxSize(700, 450));
    m_FormPos.Restore();
}

// Works on a copy and stores it only at the end, so a refused quality leaves m_Choice, including
// its overwrite flag, unchanged. False means that the dialog must stay open.
bool CorrectDialog::TakeChoice()
{
    TorxCorrectChoice taken = m_Choice;
    taken.overwrite = m_OverwriteOffered && m_Overwrite->GetValue();
    if (m_QualityShown)
    {
        double quality = 0;
        wxString error;
        // The check sees the number as entered; rounding to a whole quality follows only once it
        // has passed.
        const TbqValueLimits percent{0, true, true, 100, true, true};
        if (!ParseLinkDouble(m_Quality->GetValue(), quality, error) || !percent.Check(quality, error))
        {
            // Until a save takes it, the quality is the one the dialog opened with.
            RefuseEntry(m_Quality, QualityText(m_Choice.quality), error);
            return false;
        }
        taken.quality = RoundToLinkInt(quality);
    }
    m_Choice = taken;
    return true;
}

void CorrectDialog::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    // Only the four buttons of the row end the dialog here; events with another id go on to the
    // next handler.
    if (id != wxID_YES && id != wxID_YESTOALL && id != wxID_NO && id != wxID_CANCEL)
    {
        event.Skip();
        return;
    }
    // Skipping and cancelling do not read the entries, so an invalid quality cannot keep the user
    // from leaving.
    if ((id == wxID_YES || id == wxID_YESTOALL) && !TakeChoice())
        return;
    // While it is still shown: a hidden window has no place to keep.
    m_FormPos.Save();
    EndModal(id);
}

// Overwrite and quality go in as the opening values and change only when one of the save buttons
// ends the dialog. The result is one of the four button ids.
int RunCorrectDialog(wxWindow* parent, TvkMemBitmap& source, TvkMemBitmap& corrected, bool overwriteOffered,
                     bool qualityShown, bool& overwrite, int& quality, TbqConfig& config)
{
    CorrectDialog dialog(parent, source, corrected, overwriteOffered, qualityShown, {overwrite, quality}, config);
    const int pressed = dialog.ShowModal();
    if (pressed == wxID_YES || pressed == wxID_YESTOALL)
    {
        // TakeChoice has succeeded by now, since OnButton does not end the dialog with a save id
        // otherwise.
        overwrite = dialog.GetChoice().overwrite;
        quality = dialog.GetChoice().quality;
    }
    // A closed window, or one ended by anything else, cancels.
    else if (pressed != wxID_NO)
        return wxID_CANCEL;
    return pressed;
}
