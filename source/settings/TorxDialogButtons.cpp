// The button row of the settings dialogs.
#include "TorxDialogButtons.h"

#include "TorxTranslateUtf8.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

// Builds a right-aligned row of translated buttons and appends it to the caller's sizer; the OK
// and Cancel row is one fixed use of it.
void AddButtonRow(wxDialog* dialog, wxSizer* sizer, std::initializer_list<std::pair<int, const char*>> buttons)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The spacer can push the buttons right only because the row itself is added with wxEXPAND.
    row->AddStretchSpacer();
    for (const auto& [id, label] : buttons)
        row->Add(new wxButton(dialog, id, TranslateUtf8(label)), 0, wxALL, 5);
    sizer->Add(row, 0, wxEXPAND);
}

void AddOkCancelRow(wxDialog* dialog, wxSizer* sizer)
{
    AddButtonRow(dialog, sizer, {{wxID_OK, "确定"}, {wxID_CANCEL, "取消(&C)"}});
}
