// TbqVignettingGraph: the falloff's coefficients and its curve.
#include "TbqVignettingGraph.h"

#include "TvkEmorResponse.h"

// Plots a vignetting polynomial over the radius: SetCoefficients stores the terms and calls
// Refresh, and GetValue evaluates whatever terms are stored.
TbqVignettingGraph::TbqVignettingGraph(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                       const wxSize& size, long style)
    : TvkGraph(parent, id, position, size, style)
{
    SetRange(0.0, 1.0, 2.0, 0.0);
}

TbqVignettingGraph::~TbqVignettingGraph() = default;

void TbqVignettingGraph::SetCoefficients(const std::vector<double>& coefficients)
{
    m_Coefficients = coefficients;
    Refresh(true);
}

double TbqVignettingGraph::GetValue(double radius)
{
    // The polynomial takes the squared radius, so a radius of 0.5 is passed as 0.25.
    return EvaluateVignettingPolynomial(m_Coefficients, radius * radius);
}
