// The file masks of the file dialogs.
#include "TorxFileFilters.h"

#include "TbqStringSplitting.h"
#include "TorxTranslateUtf8.h"

#include <vector>

void BuildFileFilter(wxString& out, const wxString& description, const wxString& extensions, bool addAllFiles)
{
    std::vector<wxString> pieces;
    SplitCommaList(extensions, pieces, true);
    wxString visible;
    wxString patterns;
    for (const wxString& extension : pieces)
    {
        // An empty entry would make "*." a pattern that hides every file with an extension.
        if (extension.empty())
            continue;
        if (!visible.empty())
        {
            visible += ",";
            patterns += ";";
        }
        visible += "*." + extension;
        patterns += "*." + extension.Lower();
    }
    out = description + " (" + visible + ")|" + patterns;
    if (addAllFiles)
        out += "|" + TranslateUtf8("全部文件(*.*)|*.*");
}
