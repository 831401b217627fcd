// The published EMoR basis curves: mean curve and 25 basis curves of the forward and the
// inverse camera-response model, 1024 samples each at x = i / 1023.
#pragma once

constexpr int kEmorCurveCount = 26;
constexpr int kEmorSampleCount = 1024;

// Row 0 the mean response f0 (irradiance to pixel value), rows 1..25 the basis curves.
extern const float kEmorForwardBasis[kEmorCurveCount][kEmorSampleCount];
// Row 0 the mean inverse response g0 (pixel value to irradiance), rows 1..25 its basis.
extern const float kEmorInverseBasis[kEmorCurveCount][kEmorSampleCount];
