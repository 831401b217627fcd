// The per-user data folder and the default places of the files kept in it.
#pragma once

#include <wx/string.h>

// $XDG_CONFIG_HOME/Orvex/, where the options file, the default project settings, the lens
// database, templates and batch lists live. Every folder here ends with '/'. Only the
// configuration folder above it is created here; the data unit creates the rest.
wxString GetUserDataFolder();
wxString GetUserDataFile(const wxString& name);
// The default project settings, "_default.orp".
wxString GetDefaultProjectPath();
wxString GetDefaultTemplateFolder();
wxString GetDefaultBatchListFolder();
