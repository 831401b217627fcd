// The licences that the about box shows.
#include "TorxLicenseTexts.h"

#include <string>
#include <vector>

// Looks a licence up by name among the embedded files, joins its chunks, decodes them as UTF-8 and
// returns them escaped inside a pre element, or an empty string when the name is not found.
wxString GetLicenseHtml(const wxString& name)
{
    const TbqEmbeddedFile* file = FindEmbeddedFile(kEmbeddedLicenses, kEmbeddedLicensesCount, name.utf8_string());
    if (file == nullptr)
        return wxString();
    // The chunks are joined before decoding, so a character whose bytes span two chunks still
    // decodes whole.
    const std::vector<unsigned char> bytes = JoinEmbeddedChunks(*file);
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Plain text: markup characters are shown, not read.
    wxString html = "<pre>";
    for (const wxUniChar c : text)
    {
        if (c == '<')
            html += "&lt;";
        else if (c == '>')
            html += "&gt;";
        else if (c == '&')
            html += "&amp;";
        else
            html += c;
    }
    return html + "</pre>";
}
