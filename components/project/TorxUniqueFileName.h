// Unique names for temporary files, reserved by creating the file.
#pragma once

#include <wx/string.h>

// count characters from "A" to "Z" and "0" to "9", drawn from the calling thread's generator.
wxString RandomString(int count);

// prefix + 6 random characters + suffix, created as an empty file of mode 0600 with
// O_CREAT | O_EXCL, so that no other thread or process can get the same name and a link
// planted at the name is never followed; a name that exists in any form is drawn again.
// Callers replace the reserved file by writing beside it and renaming. Throws the system's
// error when the file cannot be created for another reason.
wxString MakeUniqueFileName(const wxString& prefix, const wxString& suffix);
// base + "_" + n + extension for the first n from 1 that does not exist, reserved as
// MakeUniqueFileName reserves its names but with the permissions of an ordinary new file
// (0666 before the umask): for files the user keeps.
wxString MakeNumberedFileName(const wxString& base, const wxString& extension);
