// TvkGraph: ticks, margins and painting of the plot window.
#include "TvkGraph.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/pen.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Pixel coordinates from a plot value: rounds half up, keeps far-off or undefined values (an
// empty range, a curve value of minus infinity) at a coordinate the toolkit can still draw.
int ToPixel(double value)
{
    // The test comes first because std::clamp passes NaN through, and converting NaN to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    // The clamp has to precede the cast, since a double beyond int's range has no defined
    // conversion. Halves go up on both sides of zero: 2.5 gives 3, -2.5 gives -2.
    return static_cast<int>(std::clamp(std::floor(value + 0.5), -1e6, 1e6));
}

// The number of ticks to aim for along an extent of pixels with at least spacing between them.
int TickCountHint(int extent, int spacing)
{
    // The extent turns negative when the margins outgrow the window, hence the absolute value. 300
    // pixels at spacing 50 aim for 6 ticks, while 60 pixels still aim for 4.
    return std::max(std::abs(extent) / std::max(spacing, 1), 4);
}

// Bounds the work of each tick loop. At a spacing of 20, an extent beyond 2000 pixels asks for
// more ticks than this.
constexpr int kMaxTicks = 100;

double TickValue(const TvkGraphTicks& ticks, int index)
{
    // Multiplying from the first tick keeps rounding errors from piling up, as repeated adding of
    // the step would.
    return ticks.first + index * ticks.step;
}

TvkGraphTicks LimitedTicks(double a, double b, int countHint)
{
    TvkGraphTicks ticks = TvkGraph::NiceTicks(a, b, countHint);
    ticks.count = std::min(ticks.count, kMaxTicks);
    return ticks;
}
}

wxBEGIN_EVENT_TABLE(TvkGraph, wxWindow)
    EVT_PAINT(TvkGraph::OnPaint)
    EVT_SIZE(TvkGraph::OnSize)
    EVT_ERASE_BACKGROUND(TvkGraph::OnEraseBackground)
wxEND_EVENT_TABLE()

wxIMPLEMENT_DYNAMIC_CLASS(TvkGraph, wxWindow);

TvkGraph::TvkGraph() = default;

TvkGraph::TvkGraph(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
{
    // The window must exist before SetUp, which reads its font and measures text on it.
    Create(parent, id, position, size, style, "panel");
    SetUp();
}

TvkGraph::~TvkGraph() = default;

void TvkGraph::SetUp()
{
    m_titleFont = GetFont().Bold();
    m_plotColour = *wxBLACK;
    m_axisColour = *wxWHITE;
    m_gridColour = wxColour(80, 80, 80);
    m_labelColour = wxColour(0, 0, 128);
    m_curveColour = wxColour(255, 255, 0);
    RecalcMargins();
}

void TvkGraph::SetRange(double xLeft, double xRight, double yTop, double yBottom)
{
    if (xLeft == m_xLeft && xRight == m_xRight && yTop == m_yTop && yBottom == m_yBottom)
        return;
    m_xLeft = xLeft;
    m_xRight = xRight;
    m_yTop = yTop;
    m_yBottom = yBottom;
    // New bounds mean new tick labels, so the margins may change too. RecalcMargins also requests
    // the repaint.
    RecalcMargins();
}

// There is no shortcut for unchanged flags: the titles are public members, and this call is what
// measures them after an owner has changed one.
void TvkGraph::SetAxisLabels(bool showXLabels, bool showYLabels)
{
    m_showXLabels = showXLabels;
    m_showYLabels = showYLabels;
    RecalcMargins();
}

void TvkGraph::SetShowCurve(bool show)
{
    if (show == m_showCurve)
        return;
    m_showCurve = show;
    // The curve takes no part in the margins, so a repaint is enough.
    Refresh();
}

double TvkGraph::GetValue(double)
{
    // Without an override the curve is a flat line at zero.
    return 0.0;
}

int TvkGraph::ValueToPixel(bool yAxis, double value, const wxRect& plot) const
{
    // Pixel rows grow downwards, so y is measured from the top value. With top 1, bottom -1 and a
    // height of 200, the value 0.5 lands (0.5 - 1) * 200 / -2 = 50 pixels below plot.y. An empty
    // range divides by zero, and ToPixel absorbs the infinity or NaN.
    if (yAxis)
        return ToPixel((value - m_yTop) * plot.height / (m_yBottom - m_yTop)) + plot.y;
    return ToPixel((value - m_xLeft) * plot.width / (m_xRight - m_xLeft)) + plot.x;
}

wxRect TvkGraph::GetPlotRect() const
{
    const wxSize size = GetSize();
    return wxRect(m_leftMargin, m_topMargin, size.x - m_rightMargin - m_leftMargin,
                  size.y - m_bottomMargin - m_topMargin);
}

TvkGraphTicks TvkGraph::NiceTicks(double a, double b, int countHint)
{
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const double span = hi - lo;
    TvkGraphTicks ticks;
    // An empty range has no ticks; neither has one that no finite step covers.
    if (!(span >= 1e-8) || !std::isfinite(span))
        return ticks;
    const double raw = span / (countHint > 0 ? countHint : 1);
    const double power = std::pow(10.0, std::ceil(std::log10(raw)));
    double step = power;
    if (power >= 5 * raw)
        step = power / 5;
    else if (power >= 2 * raw)
        step = power / 2;
    // Near the largest double the round step itself is endless.
    if (!std::isfinite(step))
        return ticks;
    ticks.step = step;
    ticks.first = std::ceil(lo / step) * step;
    // In double first: a count beyond int must not overflow the conversion.
    const double count = std::floor((hi - ticks.first) / step) + 1;
    // The count is 0 when no multiple of the step falls inside: 1.1 to 1.9 with hint 1 gives step
    // 1 and first 2, already past the end.
    ticks.count = count >= 0 ? static_cast<int>(std::min(count, static_cast<double>(INT_MAX))) : 0;
    return ticks;
}

double TvkGraph::ToSignificantDigits(double value, int digits)
{
    if (digits <= 0)
        digits = 1;
    const double magnitude = std::fabs(value);
    // The logarithm below has no finite value for zero, so tiny magnitudes leave here.
    if (magnitude < 1e-20)
        return 0.0;
    // The unit is the place value of the last digit kept. For 1234.56 and 4 digits it is 1000 /
    // 1000 = 1, and the result 1235. Rounding the magnitude and restoring the sign treats both
    // signs alike.
    const double unit = std::pow(10.0, std::floor(std::log10(magnitude))) / std::pow(10.0, digits - 1);
    return std::copysign(std::floor(magnitude / unit + 0.5) * unit, value);
}

wxString TvkGraph::TickLabel(double value)
{
    return wxString::Format("%g", ToSignificantDigits(value, 4));
}

// Measuring and painting share this loop, so the margins are computed from the same labels that
// get painted. The extents cover both axes, even one whose labels are switched off.
TvkGraphLabelExtents TvkGraph::DrawTickLabels(wxDC& dc, const wxRect& plot, bool draw)
{
    if (draw)
    {
        dc.SetTextForeground(m_labelColour);
        dc.SetPen(wxPen(m_labelColour, 1, wxPENSTYLE_SOLID));
    }
    // Needed when only measuring as well: RecalcMargins hands over a dc that still has the title
    // font selected.
    dc.SetFont(GetFont());
    const wxSize sample = dc.GetTextExtent("0.0005");
    const int spacingX = std::max(sample.x + 10, m_minLabelSpacing);
    const int spacingY = std::max(sample.y + 10, m_minLabelSpacing);
    TvkGraphLabelExtents extents;

    const int plotBottom = plot.y + plot.height;
    for (const bool yAxis : {false, true})
    {
        const TvkGraphTicks ticks = yAxis ? LimitedTicks(m_yBottom, m_yTop, TickCountHint(plot.height, spacingY))
                                          : LimitedTicks(m_xLeft, m_xRight, TickCountHint(plot.width, spacingX));
        int& widest = yAxis ? extents.yWidth : extents.xWidth;
        int& highest = yAxis ? extents.yHeight : extents.xHeight;
        const bool shown = draw && (yAxis ? m_showYLabels : m_showXLabels);
        for (int i = 0; i < ticks.count; ++i)
        {
            const double value = TickValue(ticks, i);
            const wxString text = TickLabel(value);
            const wxSize textSize = dc.GetTextExtent(text);
            const int p = ValueToPixel(yAxis, value, plot);
            widest = std::max(widest, textSize.x);
            highest = std::max(highest, textSize.y);
            if (shown && yAxis)
            {
                // The label is right-aligned, ending 2 pixels before its tick mark, and centred
                // vertically on the tick.
                dc.DrawText(text, plot.x - textSize.x - m_tickLength - 2, p - textSize.y / 2);
                dc.DrawLine(plot.x - m_tickLength, p, plot.x, p);
            }
            else if (shown)
            {
                dc.DrawText(text, p - textSize.x / 2, plotBottom + m_tickLength + 2);
                dc.DrawLine(p, plotBottom + m_tickLength, p, plotBottom);
            }
        }
    }
    return extents;
}

void TvkGraph::DrawGrid(wxDC& dc, const wxRect& plot)
{
    dc.SetPen(wxPen(m_gridColour, 1, wxPENSTYLE_SOLID));
    const TvkGraphTicks xTicks = LimitedTicks(m_xLeft, m_xRight, TickCountHint(plot.width, m_gridSpacing));
    for (int i = 0; i < xTicks.count; ++i)
    {
        const int p = ValueToPixel(false, TickValue(xTicks, i), plot);
        // DrawLine leaves out its end point; the extra pixel takes the line onto the row of the
        // bottom value.
        dc.DrawLine(p, plot.y, p, plot.y + plot.height + 1);
    }
    const TvkGraphTicks yTicks = LimitedTicks(m_yBottom, m_yTop, TickCountHint(plot.height, m_gridSpacing));
    for (int i = 0; i < yTicks.count; ++i)
    {
        const int p = ValueToPixel(true, TickValue(yTicks, i), plot);
        dc.DrawLine(plot.x, p, plot.x + plot.width + 1, p);
    }

    // The zero axes come after the grid so that they cover a grid line at the same place.
    dc.SetPen(wxPen(m_axisColour, 1, wxPENSTYLE_SOLID));
    if (m_xLeft <= 0 && 0 <= m_xRight)
    {
        const int p = ValueToPixel(false, 0.0, plot);
        dc.DrawLine(p, plot.y, p, plot.y + plot.height + 1);
    }
    if (m_yBottom <= 0 && 0 <= m_yTop)
    {
        const int p = ValueToPixel(true, 0.0, plot);
        dc.DrawLine(plot.x, p, plot.x + plot.width + 1, p);
    }
}

void TvkGraph::DrawTitles(wxDC& dc, const wxRect& plot)
{
    dc.SetFont(m_titleFont);
    dc.SetTextForeground(m_labelColour);
    if (m_showXLabels)
    {
        const wxSize textSize = dc.GetTextExtent(xAxisTitle);
        dc.DrawText(xAxisTitle, plot.x + (plot.width - textSize.x) / 2, GetSize().y - textSize.y);
    }
    if (m_showYLabels)
    {
        const wxSize textSize = dc.GetTextExtent(yAxisTitle);
        // Text turned by 90 degrees runs upwards from its starting point, so it starts half its
        // length below the middle. With plot.y 10, height 200 and a text 60 long, it runs from 140
        // up to 80.
        dc.DrawRotatedText(yAxisTitle, 0, plot.y + (plot.height + textSize.x) / 2, 90.0);
    }
}

void TvkGraph::DrawCurve(wxDC& dc, const wxRect& plot)
{
    // A plot squeezed to no width has no columns to sample.
    if (plot.width <= 0)
        return;
    dc.SetPen(wxPen(m_curveColour, 1, wxPENSTYLE_SOLID));
    int previous = 0;
    for (int i = plot.x; i <= plot.x + plot.width; ++i)
    {
        const double x = m_xLeft + (i - plot.x) * (m_xRight - m_xLeft) / plot.width;
        const double y = GetValue(x);
        const int p = ToPixel((y - m_yTop) * plot.height / (m_yBottom - m_yTop)) + plot.y;
        // The first column has no predecessor and only sets the starting height.
        if (i > plot.x)
            dc.DrawLine(i - 1, previous, i, p);
        previous = p;
    }
    // Each segment omits its end point, so the last column would otherwise stay unpainted.
    dc.DrawPoint(plot.x + plot.width, previous);
}

void TvkGraph::Draw(wxDC& dc)
{
    const wxSize size = GetSize();
    const wxRect plot = GetPlotRect();
    // Without a pen the two rectangles get no outline. The first must cover the whole window,
    // because nothing is erased beforehand.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBrush(wxBrush(m_plotColour));
    dc.DrawRectangle(plot);
    DrawGrid(dc, plot);
    DrawTickLabels(dc, plot, true);
    DrawTitles(dc, plot);
    if (m_showCurve)
    {
        // Values outside the y range give pixels beyond the plot and would run over labels and
        // titles. The extra pixel keeps the right and bottom boundary lines inside the clip.
        dc.SetClippingRegion(plot.x, plot.y, plot.width + 1, plot.height + 1);
        DrawCurve(dc, plot);
        dc.DestroyClippingRegion();
    }
}

void TvkGraph::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc);
}

void TvkGraph::RecalcMargins()
{
    wxClientDC dc(this);
    dc.SetFont(m_titleFont);
    int titleHeight = 0;
    for (const wxString& title : {xAxisTitle, yAxisTitle})
    {
        if (!title.empty())
            titleHeight = std::max(titleHeight, dc.GetTextExtent(title).y);
    }
    // The labels depend on the plot size and the plot size on the labels: a second pass
    // settles the margins on the first pass's plot.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The first pass measures with the margins left from the previous call.
        const TvkGraphLabelExtents extents = DrawTickLabels(dc, GetPlotRect(), false);
        m_leftMargin = m_rightMargin = m_topMargin = m_bottomMargin = 0;
        if (m_showXLabels)
        {
            m_bottomMargin = m_tickLength + extents.xHeight + titleHeight + 4;
            // The label of a tick at the right edge is centred on it, so half of it sticks out.
            m_rightMargin = extents.xWidth / 2 + 2;
        }
        if (m_showYLabels)
        {
            // The y title is rotated, so its height takes up horizontal room.
            m_leftMargin = m_tickLength + extents.yWidth + titleHeight + 2;
            m_topMargin = extents.yHeight / 2 + 2;
            // With the x labels off, the lowest y label still needs half its height below the
            // plot.
            m_bottomMargin = std::max(m_bottomMargin, m_topMargin);
        }
    }
    Refresh();
}

void TvkGraph::OnSize(wxSizeEvent& event)
{
    // GetPlotRect works from GetSize, so the window must have the event's size before the margins
    // are computed.
    if (GetSize() != event.GetSize())
        SetSize(event.GetSize());
    RecalcMargins();
    event.Skip();
}

void TvkGraph::OnEraseBackground(wxEraseEvent&)
{
    // The paint fills every pixel; erasing first would only flicker.
}
