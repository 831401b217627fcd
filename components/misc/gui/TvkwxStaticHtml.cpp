#include "TvkwxStaticHtml.h"

#include "TbqStringSplitting.h"
#include "TbqWebPageOpener.h"
#include "TvkLineBreakingHtmlParser.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/html/htmlcell.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

wxDEFINE_EVENT(vkEVT_STATIC_HTML_LINK_CLICKED, wxCommandEvent);
wxDEFINE_EVENT(vkEVT_STATIC_HTML_RESIZED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(TvkwxStaticHtml, wxScrolledWindow);

namespace
{
// The lowest view, in scroll-bar widths, that shows a vertical scroll bar.
constexpr int kLeastScrollingHeight = 3;

// The toolkit has no setter for a cell's width; a member pointer formed inside a derived class
// reaches the protected field.
struct CellWidth : wxHtmlCell
{
    static int wxHtmlCell::*Field() { return &CellWidth::m_Width; }
};

// Whether the word cell is followed, without white space, by a cell of the same word: a
// Chinese sentence is one word cut into a cell per character, each of which may begin a line.
bool ContinuesInTheNextCell(const wxHtmlWordCell& cell)
{
    const wxString text = cell.ConvertToText(nullptr);
    const auto* next = dynamic_cast<const wxHtmlWordCell*>(cell.GetNext());
    return next && next->IsLinebreakAllowed() && !text.empty() && !IsWhiteSpace(text.Last());
}

// Whether the press's cell and the release's are of one word: the same cell, or two of a word cut
// into a cell per character, so that a Chinese link clicks wherever on it both land.
bool InOneWord(const wxHtmlCell* pressed, const wxHtmlCell* released)
{
    auto reaches = [](const wxHtmlCell* from, const wxHtmlCell* to) {
        for (const wxHtmlCell* cell = from; cell; cell = cell->GetNext())
        {
            if (cell == to)
                return true;
            const auto* word = dynamic_cast<const wxHtmlWordCell*>(cell);
            if (!word || !ContinuesInTheNextCell(*word))
                return false;
        }
        return false;
    };
    return pressed && released && (reaches(pressed, released) || reaches(released, pressed));
}

// Every word one pixel narrower than measured, so that text measured at a width fits it; a
// word of several cells loses its pixel at its end, its characters keep their spacing.
void NarrowWordCells(wxHtmlContainerCell* container)
{
    for (wxHtmlCell* cell = container->GetFirstChild(); cell; cell = cell->GetNext())
    {
        if (auto* inner = dynamic_cast<wxHtmlContainerCell*>(cell))
            NarrowWordCells(inner);
        else if (auto* word = dynamic_cast<wxHtmlWordCell*>(cell))
        {
            if (word->GetWidth() > 0 && !ContinuesInTheNextCell(*word))
                cell->*CellWidth::Field() -= 1;
        }
    }
}

// The right edge of the widest cell that is no container, positions taken as the cells hold
// them (relative to their own container).
int RightmostCellEdge(const wxHtmlContainerCell* container)
{
    int edge = 0;
    for (const wxHtmlCell* cell = container->GetFirstChild(); cell; cell = cell->GetNext())
    {
        if (auto* inner = dynamic_cast<const wxHtmlContainerCell*>(cell))
            edge = std::max(edge, RightmostCellEdge(inner));
        else
            edge = std::max(edge, cell->GetPosX() + cell->GetWidth());
    }
    return edge;
}

constexpr double kFontFactors[7] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};
}

TvkwxStaticHtml::TvkwxStaticHtml() = default;

TvkwxStaticHtml::TvkwxStaticHtml(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style, const wxString& name)
{
    Create(parent, id, position, size, style, name);
}

TvkwxStaticHtml::~TvkwxStaticHtml() = default;

bool TvkwxStaticHtml::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                             long style, const wxString& name)
{
    m_ClientWidth = size.x;
    m_ClientHeight = size.y;
    if (!wxScrolledWindow::Create(parent, id, position, size, style, name))
        return false;
    m_ScrollBarWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    SetScrollRate(1, 1);
    m_Parser = std::make_unique<TvkLineBreakingHtmlParser>();
    const wxFont font = GetFont();
    const double base = font.GetPointSize();
    int sizes[7];
    for (int i = 0; i < 7; ++i)
        sizes[i] = static_cast<int>(base * kFontFactors[i] + 0.5);
    m_Parser->SetFonts(font.GetFaceName(), font.GetFaceName(), sizes);

    Bind(vkEVT_STATIC_HTML_RESIZED, &TvkwxStaticHtml::OnResized, this);
    Bind(wxEVT_PAINT, &TvkwxStaticHtml::OnPaint, this);
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                             wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(type, &TvkwxStaticHtml::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &TvkwxStaticHtml::OnCaptureLost, this);
    SetPage(wxString());
    return true;
}

bool TvkwxStaticHtml::SetPage(const wxString& html)
{
    if (html != m_Page || !m_Root)
    {
        m_Page = html;
        wxClientDC dc(this);
        dc.SetMapMode(wxMM_TEXT);
        m_Parser->SetDC(&dc, 1.0);
        m_PressedCell = nullptr;
        m_Root.reset();
        m_Root.reset(static_cast<wxHtmlContainerCell*>(m_Parser->Parse(html)));
        ++m_ParseCount;
        NarrowWordCells(m_Root.get());
    }
    UpdateLayout();
    return true;
}

void TvkwxStaticHtml::SetLayoutWidth(int width)
{
    m_LayoutWidth = width;
    UpdateLayout();
}

wxSize TvkwxStaticHtml::CalcLayoutSize(int width, bool tight)
{
    int w = std::max(width, 1);
    if (m_LayoutWidth > 0)
        w = m_LayoutWidth;
    const int maximumWidth = GetMaxWidth();
    if (maximumWidth > 0 && w > maximumWidth)
        w = maximumWidth;
    if (!m_Root || m_Page.empty())
        return {w, 0};

    m_Root->Layout(w);
    wxSize result(w, m_Root->GetHeight());
    if (tight)
    {
        const int narrowed = result.y > m_ClientHeight ? std::max(w - m_ScrollBarWidth, 1) : w;
        m_Root->Layout(narrowed);
        result = {RightmostCellEdge(m_Root.get()), m_Root->GetHeight()};
    }
    // Painting uses the layout at the width of the virtual area.
    m_Root->Layout(std::max(m_ClientWidth, GetVirtualSize().x));
    return result;
}

void TvkwxStaticHtml::UpdateLayout()
{
    const wxSize size = CalcLayoutSize(m_ClientWidth, false);
    SetVirtualSize(1, 1);
    // GTK cannot lay a scroll bar out along a view lower than a few of the bar's widths, as a
    // view is before its window first lays it out (a page of a notebook not shown yet): such a
    // view shows no scroll bar.
    const bool tooLowToScroll = m_ClientHeight < kLeastScrollingHeight * m_ScrollBarWidth;
    SetVirtualSize(tooLowToScroll ? wxSize(size.x, std::min(size.y, m_ClientHeight)) : size);
    if (size.y != m_LastHeight)
    {
        m_LastHeight = size.y;
        PostResized();
    }
    InvalidateBestSize();
    Refresh(true);
}

wxSize TvkwxStaticHtml::DoGetBestSize() const
{
    // Measuring lays the page out, which changes no visible state of the control.
    const wxSize measured = const_cast<TvkwxStaticHtml*>(this)->CalcLayoutSize(m_ClientWidth, true);
    int width = 0;
    if (GetMinWidth() > 0)
        width = GetMinWidth();
    int height = measured.y;
    if (GetMaxHeight() > 0)
        height = std::min(height, GetMaxHeight());
    height = std::max(height, GetMinHeight());
    return {width, height};
}

void TvkwxStaticHtml::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    wxScrolledWindow::DoSetSize(x, y, width, height, sizeFlags);
    if (!m_Parser)
        return;
    GetClientSize(&m_ClientWidth, &m_ClientHeight);
    UpdateLayout();
}

void TvkwxStaticHtml::PostResized()
{
    if (m_ResizePending)
        return;
    m_ResizePending = true;
    if (wxTheApp)
    {
        wxCommandEvent event(vkEVT_STATIC_HTML_RESIZED, GetId());
        event.SetEventObject(this);
        GetEventHandler()->AddPendingEvent(event);
    }
}

void TvkwxStaticHtml::OnResized(wxCommandEvent&)
{
    m_ResizePending = false;
    // In a scrolled window, a text that grew makes the content taller: the window scrolls
    // further instead of squeezing the controls beside the text into its old height.
    wxWindow* parent = GetParent();
    if (parent && parent->GetSizer() && dynamic_cast<wxScrollHelperBase*>(parent))
        parent->FitInside();
    else if (wxSizer* sizer = GetContainingSizer())
        sizer->Layout();
}

void TvkwxStaticHtml::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    const wxSize virtualSize = GetVirtualSize();
    dc.SetMapMode(wxMM_TEXT);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (!m_Root)
        return;
    wxDefaultHtmlRenderingStyle style(this);
    wxHtmlRenderingInfo info;
    info.SetStyle(&style);
    m_Root->Draw(dc, 0, 0, 0, virtualSize.y, info);
}

void TvkwxStaticHtml::OnMouse(wxMouseEvent& event)
{
    const wxPoint position = CalcUnscrolledPosition(event.GetPosition());
    const wxHtmlCell* cell = m_Root ? m_Root->FindCellByPos(position.x, position.y, wxHTML_FIND_EXACT) : nullptr;
    const wxHtmlLinkInfo* link = cell ? cell->GetLink(0, 0) : nullptr;

    bool clicked = false;
    if (m_Pressed && event.GetEventType() == wxEVT_LEFT_UP)
    {
        m_Pressed = false;
        if (HasCapture())
            ReleaseMouse();
        clicked = InOneWord(m_PressedCell, cell);
    }
    else if (!m_Pressed && event.GetEventType() == wxEVT_LEFT_DOWN && link)
    {
        m_Pressed = true;
        m_PressedCell = cell;
        CaptureMouse();
    }

    const bool hand = m_Pressed ? m_PressedCell && m_PressedCell->GetLink(0, 0) : link != nullptr;
    SetCursor(hand ? wxCursor(wxCURSOR_HAND) : *wxSTANDARD_CURSOR);

    if (clicked && link)
        SendLinkClicked(link->GetHref());
}

void TvkwxStaticHtml::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Another window took the mouse: the press ends without a click.
    m_Pressed = false;
}

void TvkwxStaticHtml::SendLinkClicked(const wxString& href)
{
    wxCommandEvent event(vkEVT_STATIC_HTML_LINK_CLICKED, GetId());
    event.SetEventObject(this);
    event.SetString(href);
    if (!GetEventHandler()->ProcessEvent(event))
        OpenWebPage(href);
}
