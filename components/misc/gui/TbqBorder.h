// TbqBorder: a panel that draws a thin one-colour frame round the window it holds, so that a
// control without a border of its own looks like the framed edit boxes of the desktop theme.
#pragma once

#include <wx/panel.h>

class TbqBorder : public wxPanel
{
public:
    TbqBorder(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxBORDER_NONE);

    void SetBorderWidth(int width) { m_BorderWidth = width; }
    int GetBorderWidth() const { return m_BorderWidth; }

    // The frame colour of the desktop theme's edit boxes, black where the theme has none.
    static wxColour ThemeBorderColour();

private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);

    int m_BorderWidth = 1;

    wxDECLARE_EVENT_TABLE();
};

// Puts window into a new TbqBorder in the place it holds in its sizer, keeping the item's
// proportion, flags and border, with the window 1 pixel inside the frame. An invalid colour
// keeps the theme colour, a width below 0 the width 1. A window without a parent or a sizer,
// or found among none of its sizer's first 1000 items, is left alone.
void WrapInBorder(wxWindow* window, const wxColour& colour = wxNullColour, int width = -1);
