// The product's name and version as the windows show them, the path of the running program
// and of the dcraw that ships beside it.
#pragma once

#include <wx/string.h>

inline constexpr char kProductName[] = "Orvex Pro";
inline constexpr char kProgramVersionText[] = "8.3.3";

// Set once by start-up to the full path of the running executable; empty before.
void SetProgramPath(const wxString& path);
wxString GetProgramPath();

// "dcraw/dcraw" in the program's folder when that file is executable there; else "dcraw",
// which the raw-file decoder looks up on PATH.
wxString GetDcrawPath();
