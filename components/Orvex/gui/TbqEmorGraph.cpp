// TbqEmorGraph: the response's coefficients and its logarithmic curve.
#include "TbqEmorGraph.h"

#include <algorithm>
#include <cmath>

TbqEmorGraph::TbqEmorGraph(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                           long style)
    : TvkGraph(parent, id, position, size, style)
{
    SetRange(0.0, 1.0, 0.0, -10.0);
}

TbqEmorGraph::~TbqEmorGraph() = default;

void TbqEmorGraph::SetCoefficients(const std::vector<double>& coefficients, int inverse)
{
    m_Response.SetCoefficients(coefficients);
    m_Inverse = inverse;
    Refresh(true);
}

double TbqEmorGraph::GetValue(double x)
{
    // The floor keeps the black end of the curve (value 0) drawable, far below the plot.
    return std::log(std::max(m_Response.Evaluate(x, m_Inverse != 0), 1e-10)) / std::log(2.0);
}
