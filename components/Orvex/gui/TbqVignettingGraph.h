// TbqVignettingGraph: the vignetting falloff over the normalised radius.
#pragma once

#include "TvkGraph.h"

#include <vector>

class TbqVignettingGraph : public TvkGraph
{
public:
    // The radius runs from 0 to 1; the value 2 is at the top and 0 at the bottom.
    TbqVignettingGraph(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    ~TbqVignettingGraph() override;

    // c1, c2, ... of 1 + c1 r^2 + c2 r^4 + ...
    void SetCoefficients(const std::vector<double>& coefficients);
    double GetValue(double radius) override;

private:
    std::vector<double> m_Coefficients;
};
