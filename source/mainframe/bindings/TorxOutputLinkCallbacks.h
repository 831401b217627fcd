// The getters and setters of the output page's file name text and its use-default box, and the
// text of the preview exposure. The user data is the data unit, the object its project.
#pragma once

#include <wx/string.h>

class TbqLockableObservable;

// The file Create writes (TorxDataUnit::GetOutputFilePath); empty while no name is stored and
// the project has no images.
void GetOutputFileValue(void* userData, int userValue, TbqLockableObservable* object, wxString& value);
// Stores the text as the name, the default path too: only the use-default box chooses the
// default. An empty text, and the text the getter gives, leave the name as it is.
bool SetOutputFileValue(void* userData, int userValue, TbqLockableObservable* object, const wxString& value,
                        wxString& error);
// 1 while the output file name is empty.
void GetUseDefaultOutputValue(void* userData, int userValue, TbqLockableObservable* object, int& value);
// Ticked empties the name; unticked stores the default path as the name.
bool SetUseDefaultOutputValue(void* userData, int userValue, TbqLockableObservable* object, int value,
                              wxString& error);
// While the name is empty, stores the default path as unticking the use-default box does: an
// own name is being typed, which is stored when committed.
void LeaveDefaultOutput(void* userData, TbqLockableObservable* object);
// "EV 0" for exactly 0, else "EV %+0.1f", with '.' whatever the locale.
wxString FormatPreviewExposure(double exposure);
// The project's display exposure through FormatPreviewExposure; needs no user data.
void GetPreviewExposureText(void* userData, int userValue, TbqLockableObservable* object, wxString& value);
