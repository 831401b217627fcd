// The lens database dialog: the lenses of the user's "lensdb.orl" to choose from.
#pragma once

#include "TorxLensDatabase.h"

#include <wx/dialog.h>

class wxListBox;

class LensDatabaseDialog : public wxDialog
{
public:
    // For creation by class name: no window, no controls.
    LensDatabaseDialog() = default;
    // Lists the entries of the file (none when it does not exist) in the list box named
    // "lenses"; a file that cannot be read throws its message.
    LensDatabaseDialog(wxWindow* parent, const wxString& databaseFile);

    // The entry selected, null when none is.
    const TorxLensDatabaseEntry* GetChosen() const;

private:
    TorxLensDatabase m_Database;
    wxListBox* m_List = nullptr;

    wxDECLARE_DYNAMIC_CLASS(LensDatabaseDialog);
};

// Shows the dialog over the user's database and, when a lens was chosen with OK, copies its
// field of view, lens type, a, b, c, shift and shear into the values passed; true then.
bool ChooseFromLensDatabase(wxWindow* parent, const wxString& databaseFile, TorxLensParams& lens,
                            TorxParamPair& shift, TorxParamPair& shear);
