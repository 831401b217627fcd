// TvkwxWizard: the base of the program's wizards. It hands out a page-area sizer of its own,
// so that adding pages to it neither shows them nor switches the wizard into laying its pages
// out by sizer: each page shown gets the wizard's page size, whatever the page's own best size.
#pragma once

#include <wx/wizard.h>

class TvkWizardSizer;

class TvkwxWizard : public wxWizard
{
public:
    // Creates no window; Create does.
    TvkwxWizard();
    ~TvkwxWizard() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                const wxBitmapBundle& bitmap = wxBitmapBundle(), const wxPoint& position = wxDefaultPosition,
                long style = wxDEFAULT_DIALOG_STYLE);

    // The wizard's own sizer (none before Create); the toolkit never lays it out itself.
    wxSizer* GetPageAreaSizer() const override;

private:
    TvkWizardSizer* m_PageAreaSizer = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(TvkwxWizard);
};
