// What the data unit tells the windows from the project's statistics.
#include "TorxDataUnit.h"

#include "TorxProjectStats.h"
#include "TvkTranslation.h"

wxString TorxDataUnit::GetControlPointTypeName(int type)
{
    switch (type)
    {
    case 0:
        return TranslateText(wxString::FromUTF8("普通"));
    case 1:
        return TranslateText(wxString::FromUTF8("垂直线(  |  t1)"));
    case 2:
        return TranslateText(wxString::FromUTF8("水平线( --- t2)"));
    default:
        break;
    }
    // Points of the type exist: an existing line group, else the one a new line would start.
    if (type > 2 && m_Stats->GetControlPointCountOfType(type) > 0)
        return wxString::Format(TranslateText(wxString::FromUTF8("线 %d")), type);
    return wxString::Format(TranslateText(wxString::FromUTF8("新建线(t%d)")), type);
}
