// The sensor sizes the user gave for cameras whose files tell none, kept with the user's
// options, so that the camera question is asked once per camera and not for every project.
#pragma once

class TbqConfig;
struct TorxCameraValues;

// The sensor diagonal in millimetres kept for the values' camera, or -1: none kept, a kept
// value nothing can be computed from, or a camera without make and model.
double RecallCameraSensorDiagonal(TbqConfig& config, const TorxCameraValues& camera);
// Keeps the diagonal for the values' camera. A camera without make and model, whose answer
// would stand for every unnamed camera, and a length nothing can be computed from keep nothing.
void RememberCameraSensorDiagonal(TbqConfig& config, const TorxCameraValues& camera, double diagonal);
