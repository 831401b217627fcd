// The getter and setter of the crop page's edge texts and individual-crop box. The user data
// points to the index of the image the crop page shows; the user value is the control id.
#pragma once

#include <wx/string.h>

class TbqLockableObservable;

constexpr int kCropLeftTextId = 10092;
constexpr int kCropTopTextId = 10137;
constexpr int kCropRightTextId = 10093;
constexpr int kCropBottomTextId = 10095;
constexpr int kOwnCropCheckId = 10097;

// 0 when the index names no image.
void GetCropField(void* userData, int userValue, TbqLockableObservable* object, int& value);
// Moves one edge, keeping the rectangle at least one pixel wide and high; a circular fisheye's
// square keeps its size or centre. Nothing for an index that names no image; always succeeds.
bool SetCropField(void* userData, int userValue, TbqLockableObservable* object, int value, wxString& error);
