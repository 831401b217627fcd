// TbqBalloon: a speech-balloon popup, a shaped borderless frame with a rounded body and a
// triangular tail whose tip points at a spot of an anchor window, showing a short HTML text.
#pragma once

#include <wx/colour.h>
#include <wx/frame.h>
#include <wx/timer.h>

class wxDC;
class wxMoveEvent;
class wxPanel;
class TvkwxStaticHtml;

// Sides of the body, for the tail's side and for the end of that side it sits at.
enum TbqBalloonSide
{
    bqBalloonLeft = 0,
    bqBalloonRight = 1,
    bqBalloonTop = 2,
    bqBalloonBottom = 3,
};

// Where the parts of a balloon of a given size lie, in its own pixels.
struct TbqBalloonShape
{
    wxRect body;
    wxPoint tip;
    wxPoint base1;
    wxPoint base2;
};

struct TbqBalloonTail
{
    int side = bqBalloonBottom;
    // For a top or bottom tail, left unless not bqBalloonLeft; for a left or right tail, top
    // only when bqBalloonTop.
    int end = bqBalloonLeft;
    int length = 15;
    int width = 7;
    int offset = 10;
};

class TbqBalloon : public wxFrame
{
public:
    // For the toolkit's dynamic creation; creates no window.
    TbqBalloon();
    // Builds the balloon hidden; width is what the whole balloon, tail included, may take.
    TbqBalloon(wxWindow* anchor, wxWindowID id, const wxString& html, int width, int tailSide = bqBalloonBottom,
               int tailEnd = bqBalloonLeft);
    ~TbqBalloon() override;

    void SetDefaults();
    // The point, in the anchor window's client coordinates, where the tail's tip goes.
    void SetAnchorPoint(const wxPoint& point);
    wxPoint GetAnchorPoint() const { return m_AnchorPoint; }
    // Shows the balloon and hides it again after milliseconds.
    void ShowFor(int milliseconds);
    void SetHideOnClick(bool hide) { m_HideOnClick = hide; }
    bool GetHideOnClick() const { return m_HideOnClick; }

    TbqBalloonShape ComputeShape() const;
    static TbqBalloonShape ComputeShape(const wxSize& size, const TbqBalloonTail& tail);
    // The first of three near-black colours that is neither the border nor the background:
    // the pixels of that colour are cut out of the window's shape.
    static wxColour ChooseMaskColour(const wxColour& border, const wxColour& background);
    void DrawBalloon(wxDC& dc) const;

    bool Show(bool show = true) override;
    bool SetBackgroundColour(const wxColour& colour) override;

    TvkwxStaticHtml* GetText() const { return m_Text; }
    wxPanel* GetPanel() const { return m_Panel; }

private:
    void CreateBalloon(const wxString& html, int width);
    void MakeShape();
    void UpdatePosition();
    void OnAnchorMove(wxMoveEvent& event);
    void OnButtonDown(wxMouseEvent& event);
    void OnShow(wxShowEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnPanelPaint(wxPaintEvent& event);

    TvkwxStaticHtml* m_Text = nullptr;
    wxPoint m_AnchorPoint;
    int m_LeftMargin = 8;
    int m_TopMargin = 8;
    int m_RightMargin = 8;
    int m_BottomMargin = 8;
    wxWindow* m_Anchor = nullptr;
    wxColour m_BorderColour = *wxBLACK;
    TbqBalloonTail m_Tail;
    bool m_HideOnClick = true;
    bool m_ShowAsked = false;
    wxTimer m_Timer;
    wxPanel* m_Panel = nullptr;
    int m_Width = -1;
    int m_Height = -1;

    wxDECLARE_DYNAMIC_CLASS(TbqBalloon);
    wxDECLARE_EVENT_TABLE();
};
