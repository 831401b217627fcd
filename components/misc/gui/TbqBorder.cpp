#include "TbqBorder.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace
{
constexpr size_t kMostSizerItems = 1000;

// The index of window among the first kMostSizerItems items of sizer, or -1.
int FindSizerItem(wxSizer* sizer, wxWindow* window)
{
    const size_t count = std::min(sizer->GetItemCount(), kMostSizerItems);
    for (size_t index = 0; index < count; ++index)
        if (sizer->GetItem(index)->GetWindow() == window)
            return static_cast<int>(index);
    return -1;
}
}

wxBEGIN_EVENT_TABLE(TbqBorder, wxPanel)
    EVT_ERASE_BACKGROUND(TbqBorder::OnEraseBackground)
    EVT_PAINT(TbqBorder::OnPaint)
wxEND_EVENT_TABLE()

TbqBorder::TbqBorder(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style, "panel")
{
    SetForegroundColour(ThemeBorderColour());
}

wxColour TbqBorder::ThemeBorderColour()
{
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW);
    return shadow.IsOk() ? shadow : *wxBLACK;
}

void TbqBorder::OnEraseBackground(wxEraseEvent&)
{
    // Never erased: the held window covers all but the frame, which painting draws.
}

void TbqBorder::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(GetForegroundColour(), m_BorderWidth, wxPENSTYLE_SOLID));
    dc.DrawRectangle(wxPoint(0, 0), GetSize());
}

void WrapInBorder(wxWindow* window, const wxColour& colour, int width)
{
    wxWindow* parent = window->GetParent();
    wxSizer* sizer = window->GetContainingSizer();
    if (!parent || !sizer)
        return;
    const int index = FindSizerItem(sizer, window);
    if (index < 0)
        return;
    const wxSizerItem* item = sizer->GetItem(static_cast<size_t>(index));
    const int proportion = item->GetProportion();
    const int flag = item->GetFlag();
    const int border = item->GetBorder();
    sizer->Detach(index);

    auto* frame = new TbqBorder(parent, 0, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    // A window moved into a shown parent stays hidden on this toolkit until idle time.
    frame->Hide();
    if (colour.IsOk())
        frame->SetForegroundColour(colour);
    if (width >= 0)
        frame->SetBorderWidth(width);
    window->Reparent(frame);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(window, 1, wxEXPAND | wxALL, 1);
    frame->SetSizer(inner);
    // A hidden window stays out of sight and takes no room, as it did before.
    frame->Show(window->IsShown());
    sizer->Insert(static_cast<size_t>(index), frame, proportion, flag, border);
    sizer->Layout();
}
