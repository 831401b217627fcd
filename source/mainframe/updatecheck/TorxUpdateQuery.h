// The addresses of the update server: the check's request and the download page, both naming
// this program's version and platform in a fixed query.
#pragma once

#include <wx/string.h>

// The id the update client's completion event carries to the frame.
inline constexpr int kUpdateCheckNotifyId = 6101;

// path + "?currentversion=…&appplatform=…&osplatform=…&osdescription=…", each value URL-encoded
// with the toolkit's current multibyte conversion; "&downloadversion=" + the number follows
// only when downloadVersion is not 0.
wxString BuildUpdateQuery(const wxString& path, int downloadVersion);

// The request's path: the query of "/checkversion.html" with "&auto=" and "&wantbeta=" as 0 or 1.
wxString BuildUpdateCheckPath(bool automatic, bool wantBeta);
