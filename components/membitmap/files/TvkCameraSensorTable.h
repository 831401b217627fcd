// The built-in table of camera sensor sizes, keyed by digests of make and model.
#pragma once

#include <wx/string.h>

#include <span>

struct TvkCameraSensorRow
{
    const char* key1; // CameraSensorKey of the names as the camera reports them
    const char* key2; // the same of both names in ASCII upper case
    double width;     // millimetres
    double height;
};

// Generated at build time from the lens database that Debian ships (lensfun).
std::span<const TvkCameraSensorRow> GetCameraSensorRows();

// The sensor diagonal in millimetres, or -1 for a camera the table does not know. When several
// rows match, the last one wins.
double LookupCameraSensorSize(const wxString& make, const wxString& model);
