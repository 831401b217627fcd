// How firmly a panorama's control points pin its optimised values: the standard error of each
// value from the normal matrix of the points' residuals at the current values.
#pragma once

#include "TvkOptimizerModel.h"

#include <vector>

struct TvkValueUncertainty
{
    TvkOptimizerVariable variable;
    double value = 0;
    // In the value's own unit (degrees for angles and fields of view); infinite where the
    // points leave the value, or a combination of values with it, undetermined.
    double standardError = 0;
};

// The covariance of the values is the inverse of J^T J scaled by the residuals' variance
// (their sum of squares over the residuals left after the values are taken out), J the
// derivatives of the active points' residuals in one direction; line points are left out.
// Angles are judged as a panorama is, after the one turn of the whole panorama that best fits
// their errors is taken out (where every image but a reference can turn): the reference image
// (the first whose orientation is held, else the first image) comes first with its three
// angles, then every optimised value in the variable vector's order without them.
std::vector<TvkValueUncertainty> EstimateStandardErrors(const TvkOptimizerModel& model);

// True when the standard error of every optimised field of view is within 1 % of it and that
// of every angle within 0.2 degrees: what an alignment must reach. With standardErrors, that
// many standard errors must be within them.
bool ArePinnedWithinTolerance(const std::vector<TvkValueUncertainty>& errors, double standardErrors = 1);

// True when the values stand within the tolerance at two standard errors: an alignment to keep.
// At one standard error, a third of the values the points leave at the bound lie beyond it.
bool IsTrustedAlignment(const std::vector<TvkValueUncertainty>& errors);

