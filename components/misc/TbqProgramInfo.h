// The product's name and version as the windows show them, the path of the running program
// and of the programs that ship with it.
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

// The program name ("seamweave", "weftmaker") that ships with the running program: beside
// it when installed, in its own folder of the build tree when run where the build puts it;
// empty when there is none or the program path is not set.
wxString GetShippedProgramPath(const char* name);
