// The camera response in the EMoR model and the radial vignetting falloff: evaluation,
// sampled tables and the default coefficient sets.
#pragma once

#include "TorxCurve.h"

#include <vector>

class TvkLookupTable;

// A response curve: the mean curve plus a weighted sum of the basis curves of the forward
// (inverse = false) or the inverse (inverse = true) model. Only the first 25 coefficients
// count; further ones are ignored.
class TvkEmorResponse
{
public:
    TvkEmorResponse() = default;

    void SetCoefficients(const std::vector<double>& coefficients) { m_Coefficients = coefficients; }
    const std::vector<double>& GetCoefficients() const { return m_Coefficients; }

    // The curve at sample index (0 to 1023; others are clamped into that range).
    double GetTableValue(int index, bool inverse) const;
    // The curve at x, linearly between the samples; 0 at and below 0 (and for NaN), 1 at
    // and above 1 without reading the table.
    double Evaluate(double x, bool inverse) const;
    // Fills the table with count samples (at least 2) at x = i / (count - 1), each argument
    // and result in single precision.
    void BuildLut(int count, bool inverse);
    const TorxCurve& GetTable() const { return m_Table; }
    // Resizes the table to 1024 entries and fills it with the curve's samples in double.
    void FillTable(TvkLookupTable& table, bool inverse) const;
    // The smallest step between neighbouring samples of the inverse-form curve: negative
    // exactly when that curve falls somewhere.
    double GetMinimumSlope() const;

private:
    TorxCurve m_Table;
    std::vector<double> m_Coefficients;
};

// Replaces the list by the default EMoR coefficients of the inverse form: three values
// for a wanted count below 5, otherwise five.
void SetDefaultEmorCoefficients(std::vector<double>& coefficients, int count);

// 1 + c1 x + c2 x^2 + ... over all coefficients; x is the squared normalised radius.
double EvaluateVignettingPolynomial(const std::vector<double>& coefficients, double x);
// Resizes the table to count samples of the correction factor 1 / falloff over the squared
// radius x = i / (count - 1); 1 where the falloff is 0.00001 or less (or not a number).
void BuildVignettingLut(const std::vector<double>& coefficients, TorxCurve& table, int count);
// The largest rise of the falloff between the radii i / 19 and (i + 1) / 19, divided by 50:
// positive exactly when the falloff grows somewhere between the centre and the corner.
double GetVignettingPenalty(const std::vector<double>& coefficients);
