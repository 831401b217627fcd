/*
 * Shows a getter's string in a label, setting the label only when the text differs.
 */
#include "TbqodStaticTextLink.h"

#include <wx/stattext.h>

namespace
{
// The base class takes a setter along with the getter; this one turns down every write.
bool RefuseWriting(void*, int, TbqLockableObservable*, const wxString&, wxString&)
{
    return false;
}
}

TbqodStaticTextLink::TbqodStaticTextLink(wxStaticText* control, TbqLockableObservable* object,
                                         TbqodStringGetter getter, void* userData, int userValue)
    : TbqodControlLink(control, object, getter, RefuseWriting, userData, userValue)
{
    UpdateControl();
}

void TbqodStaticTextLink::UpdateControl()
{
    const wxString text = FormatValue(false);
    if (text != GetControl()->GetLabel())
        GetControl()->SetLabel(text);
    SyncEnabledState();
}
