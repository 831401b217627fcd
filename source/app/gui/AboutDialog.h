// The about box: the product's name and version, the acknowledgements and the OpenEXR licence.
#pragma once

#include <wx/dialog.h>

class TvkwxStaticHtml;
class wxBoxSizer;

enum
{
    kAboutDialogId = 10344,
    kAboutTextId = 10345,
    kAboutSeparatorId = 10107,
};

class AboutDialog : public wxDialog
{
public:
    // Titled "关于 {PRODUCTNAME}" (translated) until ShowAboutDialog fills it in.
    explicit AboutDialog(wxWindow* parent);

    TvkwxStaticHtml* GetHtmlText() const { return m_HtmlText; }

private:
    void CreateControls();
    void OnSize(wxSizeEvent& event);
    // "openexrlicense" shows the licence over the box; any other target goes on to the
    // web-page opener.
    void OnLinkClicked(wxCommandEvent& event);

    TvkwxStaticHtml* m_HtmlText = nullptr;
    wxBoxSizer* m_ButtonSizer = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The about text with the product name and version filled in, as the box shows it.
wxString BuildAboutText();
// Shows the about box modally over parent and destroys it.
void ShowAboutDialog(wxWindow* parent);
