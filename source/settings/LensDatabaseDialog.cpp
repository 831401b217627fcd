// The lens database dialog.
#include "LensDatabaseDialog.h"

#include "TbqDialogPlacement.h"
#include "TorxDialogButtons.h"
#include "TorxTranslateUtf8.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

// Lists the lenses of a database file and copies the chosen one into the caller's parameters. The
// dialog owns the loaded database, and the list position is the link between a row and its entry.
// ChooseFromLensDatabase runs the dialog and copies the fields out while it still exists.
wxIMPLEMENT_DYNAMIC_CLASS(LensDatabaseDialog, wxDialog);

LensDatabaseDialog::LensDatabaseDialog(wxWindow* parent, const wxString& databaseFile)
    : wxDialog(parent, wxID_ANY, TranslateUtf8("镜头数据库"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "LensDatabaseDialog")
{
    m_Database.LoadFile(databaseFile);
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_List = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                           wxDefaultValidator, "lenses");
    // Rows are appended in database order to an unsorted list, because GetChosen uses the row
    // number as the entry index.
    for (int i = 0; i < m_Database.GetCount(); ++i)
        m_List->Append(m_Database.GetEntry(i).name);
    top->Add(m_List, 1, wxEXPAND | wxALL, 5);
    AddOkCancelRow(this, top);
    SetSizer(top);
    SizeAndCentreOnParent(*this, wxSize(350, 300));
    // OK chooses; without a selection there is nothing to choose.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(GetChosen() != nullptr); }, wxID_OK);
    m_List->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { EndModal(wxID_OK); });
}

// The pointer leads into the dialog's own database, so it must not outlive the dialog.
const TorxLensDatabaseEntry* LensDatabaseDialog::GetChosen() const
{
    const int selected = m_List->GetSelection();
    return selected == wxNOT_FOUND ? nullptr : &m_Database.GetEntry(selected);
}

bool ChooseFromLensDatabase(wxWindow* parent, const wxString& databaseFile, TorxLensParams& lens,
                            TorxParamPair& shift, TorxParamPair& shear)
{
    LensDatabaseDialog dialog(parent, databaseFile);
    if (dialog.ShowModal() != wxID_OK || !dialog.GetChosen())
        return false;
    // A reference into the local dialog, valid until this function returns; the values are
    // therefore copied below.
    const TorxLensDatabaseEntry& chosen = *dialog.GetChosen();
    // The file keeps no camera: the crop factor and theoretical field of view stay the caller's.
    lens.hfov = chosen.lens.hfov;
    lens.lensType = chosen.lens.lensType;
    lens.a = chosen.lens.a;
    lens.b = chosen.lens.b;
    lens.c = chosen.lens.c;
    shift = chosen.shift;
    shear = chosen.shear;
    return true;
}
