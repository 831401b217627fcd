// The licences the program shows: its own (LICENSE) and those of the about box.
#pragma once

#include "TbqEmbeddedFile.h"

#include <wx/string.h>

#include <cstddef>

extern const TbqEmbeddedFile kEmbeddedLicenses[];
extern const std::size_t kEmbeddedLicensesCount;

// The licence file named name as one HTML text, its lines kept as they stand; empty when the
// program holds no such file.
wxString GetLicenseHtml(const wxString& name);
