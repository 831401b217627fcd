// The getters and setters of the links that show the project lens and the panorama's field of
// view: each value is derived or checked, so no link can hold the member itself. The object is
// always the project; the user value of the panorama routines is the control id.
#pragma once

#include <wx/string.h>

class TbqLockableObservable;

// The panorama's vertical field of view text; any other id means the horizontal one.
constexpr int kPanoramaVfovTextId = 10126;

void GetFocalLengthValue(void* userData, int userValue, TbqLockableObservable* object, double& value);
bool SetFocalLengthValue(void* userData, int userValue, TbqLockableObservable* object, double value,
                         wxString& error);
void GetFocalLengthMultiplierValue(void* userData, int userValue, TbqLockableObservable* object, double& value);
bool SetFocalLengthMultiplierValue(void* userData, int userValue, TbqLockableObservable* object, double value,
                                   wxString& error);
void GetLensHfovValue(void* userData, int userValue, TbqLockableObservable* object, double& value);
// Refuses 0 and less, and a value beyond what the lens type can see.
bool SetLensFieldOfView(void* userData, int userValue, TbqLockableObservable* object, double value,
                        wxString& error);
void GetPanoramaFovValue(void* userData, int userValue, TbqLockableObservable* object, double& value);
// Refuses 0 and less, and a value beyond what the projection shows in that direction.
bool SetPanoramaFieldOfView(void* userData, int userValue, TbqLockableObservable* object, double value,
                            wxString& error);
