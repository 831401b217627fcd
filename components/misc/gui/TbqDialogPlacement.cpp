/*
 * Sets the size first, since centring depends on it.
 */
#include "TbqDialogPlacement.h"

#include <wx/toplevel.h>

void SizeAndCentreOnParent(wxTopLevelWindow& window, const wxSize& clientSize)
{
    window.SetClientSize(clientSize);
    window.CentreOnParent();
}
