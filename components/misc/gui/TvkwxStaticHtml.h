// A read-only rich-text label: a short HTML page wrapped at the control's width, whose height
// follows the text and whose links send a command event.
#pragma once

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/scrolwin.h>

#include <memory>

class wxHtmlCell;
class wxHtmlContainerCell;
class wxHtmlWinParser;

// A link was clicked: the control's id, the control as object, the href as the string. When
// nobody handles it, a web address is opened (OpenWebPage).
wxDECLARE_EVENT(vkEVT_STATIC_HTML_LINK_CLICKED, wxCommandEvent);
// Queued to the control itself when the height of its text changed.
wxDECLARE_EVENT(vkEVT_STATIC_HTML_RESIZED, wxCommandEvent);

class TvkwxStaticHtml : public wxScrolledWindow
{
public:
    // Leaves the window uncreated, for creation by class name.
    TvkwxStaticHtml();
    TvkwxStaticHtml(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "StaticHtml");
    ~TvkwxStaticHtml() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "StaticHtml");

    // Parses only when the text differs from the one shown; always lays out again.
    bool SetPage(const wxString& html);
    wxString GetPage() const { return m_Page; }
    // Above 0 fixes the width the page is laid out at; 0 or less follows the client width.
    void SetLayoutWidth(int width);
    void UpdateLayout();
    // The page's size laid out at width (or the fixed layout width, cut to the maximum width).
    // Tight: the width the text really takes, measured at the width left beside a vertical
    // scroll bar when the page is taller than the client height.
    wxSize CalcLayoutSize(int width, bool tight);

    bool AcceptsFocus() const override { return false; }

    // How often a page was parsed, for tests.
    int GetParseCount() const { return m_ParseCount; }
    // The page's cells as last laid out for painting, for tests; null before the first page.
    const wxHtmlContainerCell* GetRootCell() const { return m_Root.get(); }

protected:
    wxSize DoGetBestSize() const override;
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    void Init();
    void PostResized();
    void OnResized(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void SendLinkClicked(const wxString& href);

    bool m_Pressed = false;
    const wxHtmlCell* m_PressedCell = nullptr;
    std::unique_ptr<wxHtmlWinParser> m_Parser;
    std::unique_ptr<wxHtmlContainerCell> m_Root;
    wxString m_Page;
    int m_LayoutWidth = -1;
    int m_ClientWidth = 0;
    int m_ClientHeight = 0;
    int m_ScrollBarWidth = 0;
    bool m_ResizePending = false;
    int m_LastHeight = -1;
    int m_ParseCount = 0;

    wxDECLARE_DYNAMIC_CLASS(TvkwxStaticHtml);
};
