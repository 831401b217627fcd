// The about box.
#include "AboutDialog.h"

#include "TbqMessageBoxes.h"
#include "TbqProgramInfo.h"
#include "TbqStringSplitting.h"
#include "TbqWindowControls.h"
#include "TorxLicenseTexts.h"
#include "TvkTranslation.h"
#include "TvkwxStaticHtml.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace
{
// Size 5 is wxWidgets' 16-point step.
constexpr char kAboutTemplate[] = "<font size=\"5\"><b>{PRODUCTNAME}</b></font><br>版本 {version}<br><br>";
// The href target here has to stay the same text as kOpenExrLink, which is how OnLinkClicked
// recognises the licence link.
constexpr char kAcknowledgements[] =
    "{PRODUCTNAME} 感谢以下的库和方法的作者:<br>"
    "wxWidgets: 窗口和对话框<br>"
    "libjpeg-turbo, libpng, libtiff 和 zlib: 图像文件的读写<br>"
    "OpenEXR: 高动态范围图像文件 (<a href=\"openexrlicense\">许可证</a>)<br>"
    "libpano13 和 Enblend: 全景图工具的投影和混合<br>"
    "dcraw: 相机原始图像的解码<br>"
    "多频段混合 (Burt 和 Adelson) 与 Levenberg-Marquardt 优化方法";
// Compared whole with the clicked link's target, so a translation of the acknowledgements must
// keep this href unchanged.
constexpr char kOpenExrLink[] = "openexrlicense";
}

wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog)
    EVT_SIZE(AboutDialog::OnSize)
    EVT_COMMAND(kAboutTextId, vkEVT_STATIC_HTML_LINK_CLICKED, AboutDialog::OnLinkClicked)
wxEND_EVENT_TABLE()

AboutDialog::AboutDialog(wxWindow* parent)
    : wxDialog(parent, kAboutDialogId, TranslateText(wxString::FromUTF8("关于 {PRODUCTNAME}")), wxDefaultPosition,
               wxSize(350, -1), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    CreateControls();
    // The text control is still empty here, so this size is provisional; ShowAboutDialog fits
    // again once the page is set.
    GetSizer()->Fit(this);
    Centre();
}

void AboutDialog::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // The 350 is in dialog units, so the width in pixels follows the dialog's font.
    const int width = ConvertDialogToPixels(wxSize(350, 1)).x;
    m_HtmlText = new TvkwxStaticHtml(this, kAboutTextId, wxDefaultPosition, wxSize(width, -1), wxBORDER_NONE);
    sizer->Add(m_HtmlText, 0, wxEXPAND | wxALL, 5);
    auto* strip = new wxPanel(this, kAboutSeparatorId, wxDefaultPosition, ConvertDialogToPixels(wxSize(350, 1)));
    sizer->Add(strip, 0, wxEXPAND, 0);
    m_ButtonSizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_ButtonSizer, 0, wxALIGN_RIGHT | wxALL, 5);
    auto* ok = new wxButton(this, wxID_OK, TranslateText(wxString::FromUTF8("确定")));
    m_ButtonSizer->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Enter presses this button, and its wxID_OK lets wxDialog's own handler end the modal loop.
    ok->SetDefault();
}

void AboutDialog::OnSize(wxSizeEvent& event)
{
    FitDialogToContents(this);
    // Skipping lets the toolkit's own size handling run as well.
    event.Skip();
}

void AboutDialog::OnLinkClicked(wxCommandEvent& event)
{
    if (event.GetString() != kOpenExrLink)
    {
        event.Skip();
        return;
    }
    ShowInfoMessageEx(GetLicenseHtml("openexr.txt"));
}

wxString BuildAboutText()
{
    const wxString product = wxString::FromUTF8(kProductName);
    // A translation may move the placeholders; both are replaced wherever they stand.
    const wxString text =
        ReplaceAll(TranslateText(wxString::FromUTF8(kAboutTemplate)), "{version}",
                   wxString::FromUTF8(kProgramVersionText)) +
        TranslateText(wxString::FromUTF8(kAcknowledgements));
    // The product name goes in last, on the joined text, so one pass covers both the heading and
    // the acknowledgements. With version text 8.3.3, "版本 {version}" has already become "版本 8.3.3"
    // by then.
    return ReplaceAll(text, "{PRODUCTNAME}", product);
}

void ShowAboutDialog(wxWindow* parent)
{
    auto* dialog = new AboutDialog(parent);
    dialog->GetHtmlText()->SetPage(BuildAboutText());
    dialog->SetTitle(ReplaceAll(dialog->GetTitle(), "{PRODUCTNAME}", wxString::FromUTF8(kProductName)));
    // Fit must follow SetPage, since the text's height is only known once it has its content.
    dialog->GetSizer()->Fit(dialog);
    dialog->ShowModal();
    // A dialog on the heap stays alive after ShowModal returns; Destroy is the toolkit's way to
    // delete a window.
    dialog->Destroy();
}
