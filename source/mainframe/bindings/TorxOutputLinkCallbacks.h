// The getters and setters of the output page's file name text and its use-default box, and the
// text of the preview exposure. The user data is the data unit, the object its project.
#pragma once

#include <wx/string.h>

class TbqLockableObservable;

// The stored output file name, or, while it is empty and images exist, the default path.
void GetOutputFileValue(void* userData, int userValue, TbqLockableObservable* object, wxString& value);
// The default path entered while the name is empty keeps it empty, so that the default keeps
// following the project.
bool SetOutputFileValue(void* userData, int userValue, TbqLockableObservable* object, const wxString& value,
                        wxString& error);
// 1 while the output file name is empty.
void GetUseDefaultOutputValue(void* userData, int userValue, TbqLockableObservable* object, int& value);
// Ticked empties the name; unticked stores the default path as the name.
bool SetUseDefaultOutputValue(void* userData, int userValue, TbqLockableObservable* object, int value,
                              wxString& error);
// "EV 0" for exactly 0, else "EV %+0.1f", with '.' whatever the locale.
wxString FormatPreviewExposure(double exposure);
// The project's display exposure through FormatPreviewExposure; needs no user data.
void GetPreviewExposureText(void* userData, int userValue, TbqLockableObservable* object, wxString& value);
