// TbqEmorGraph: a camera response curve of the EMoR model on a logarithmic scale.
#pragma once

#include "TvkEmorResponse.h"
#include "TvkGraph.h"

#include <vector>

class TbqEmorGraph : public TvkGraph
{
public:
    // x runs from 0 to 1; the value 0 is at the top and -10 at the bottom.
    TbqEmorGraph(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    ~TbqEmorGraph() override;

    // inverse non-zero evaluates the coefficients against the inverse basis: the plot then
    // shows log2 of the linear value over the pixel value.
    void SetCoefficients(const std::vector<double>& coefficients, int inverse);
    // log2 of the response at x, the response taken as at least 1e-10.
    double GetValue(double x) override;

private:
    TvkEmorResponse m_Response;
    int m_Inverse = 0;
};
