// The addresses of the update server: the check's request and the download page, both naming
// this program's version and platform in a fixed query.
#include "TorxUpdateQuery.h"

#include "TbqWebEncoding.h"
#include "TorxOptionDefaults.h"

#include <wx/utils.h>

namespace
{
// The server tells builds apart by this name; a 64-bit program on a 64-bit system sends it for
// both the program and the system.
constexpr char kPlatformName[] = "linux64";

wxString Encoded(const wxString& value)
{
    return UrlEncodeString(value, *wxConvCurrent);
}
} // namespace

wxString BuildUpdateQuery(const wxString& path, int downloadVersion)
{
    wxString query = path + "?currentversion=" + Encoded(wxString::Format("%d", kProgramVersionNumber)) +
                     "&appplatform=" + Encoded(kPlatformName) + "&osplatform=" + Encoded(kPlatformName) +
                     "&osdescription=" + Encoded(wxGetOsDescription());
    if (downloadVersion != 0)
        query += wxString::Format("&downloadversion=%d", downloadVersion);
    return query;
}

wxString BuildUpdateCheckPath(bool automatic, bool wantBeta)
{
    return BuildUpdateQuery("/checkversion.html", 0) + "&auto=" + (automatic ? "1" : "0") + "&wantbeta=" +
           (wantBeta ? "1" : "0");
}
