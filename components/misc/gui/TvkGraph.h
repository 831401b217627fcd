// TvkGraph: a small plot window drawing one function y = f(x) over a fixed range, with grid,
// zero axes, tick labels and optional axis titles; subclasses supply the function.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/window.h>

class wxDC;

// Ticks at first, first + step, ... (count of them) covering a range.
struct TvkGraphTicks
{
    double first = 0.0;
    double step = 1.0;
    int count = 0;
};

// The widest and highest tick label of each axis.
struct TvkGraphLabelExtents
{
    int xWidth = 0;
    int xHeight = 0;
    int yWidth = 0;
    int yHeight = 0;
};

class TvkGraph : public wxWindow
{
public:
    // Only builds the members: for the toolkit's dynamic creation.
    TvkGraph();
    TvkGraph(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
    ~TvkGraph() override;

    // Nothing happens when all four equal the current range (no repaint).
    void SetRange(double xLeft, double xRight, double yTop, double yBottom);
    void SetAxisLabels(bool showXLabels, bool showYLabels);
    void SetShowCurve(bool show);

    // The function to plot, sampled once per pixel column of the plot area.
    virtual double GetValue(double x);

    int ValueToPixel(bool yAxis, double value, const wxRect& plot) const;
    // The plot area inside the margins, from the window's size.
    wxRect GetPlotRect() const;
    // Draws what a paint shows onto dc (the window's own paint does this into a buffer).
    void Draw(wxDC& dc);

    static TvkGraphTicks NiceTicks(double a, double b, int countHint);
    static double ToSignificantDigits(double value, int digits);
    // The text of a tick at value: 4 significant digits as "%g".
    static wxString TickLabel(double value);

    // Owners set the titles directly and then call SetAxisLabels to make room for them.
    wxString xAxisTitle;
    wxString yAxisTitle;

private:
    void SetUp();
    void RecalcMargins();
    TvkGraphLabelExtents DrawTickLabels(wxDC& dc, const wxRect& plot, bool draw);
    void DrawGrid(wxDC& dc, const wxRect& plot);
    void DrawTitles(wxDC& dc, const wxRect& plot);
    void DrawCurve(wxDC& dc, const wxRect& plot);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    int m_tickLength = 4;
    int m_minLabelSpacing = 35;
    int m_gridSpacing = 20;
    double m_xLeft = -1.0;
    double m_xRight = 1.0;
    double m_yTop = 1.0;
    double m_yBottom = -1.0;
    wxColour m_plotColour;
    wxColour m_axisColour;
    wxColour m_gridColour;
    wxColour m_labelColour;
    wxColour m_curveColour;
    wxFont m_titleFont;
    bool m_showCurve = true;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    int m_topMargin = 0;
    int m_bottomMargin = 0;
    bool m_showXLabels = true;
    bool m_showYLabels = true;

    wxDECLARE_DYNAMIC_CLASS(TvkGraph);
    wxDECLARE_EVENT_TABLE();
};
