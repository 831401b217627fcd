/*
 * Turns the project's connected image groups into a small page of links. UpdateFromProject fetches
 * the groups and MakePage, which needs no window, writes the HTML. The link targets are plain text
 * commands, so their form must match whatever handles the clicks.
 */
#include "TorxCPAssistantHTMLStaticText.h"

#include "TorxProject.h"
#include "TvkTranslation.h"

wxIMPLEMENT_DYNAMIC_CLASS(TorxCPAssistantHTMLStaticText, TvkwxStaticHtml);

TorxCPAssistantHTMLStaticText::TorxCPAssistantHTMLStaticText(wxWindow* parent, wxWindowID id,
                                                             const wxPoint& position, const wxSize& size, long style,
                                                             const wxString& name)
    : TvkwxStaticHtml(parent, id, position, size, style, name)
{
}

void TorxCPAssistantHTMLStaticText::UpdateFromProject(TorxProject& project)
{
    std::vector<std::vector<int>> groups;
    {
        // Held only while the groups are gathered; the page is built and shown from the copy.
        TbqReadLocker read(&project);
        project.GetConnectedImageGroups(groups);
    }
    SetPage(MakePage(groups));
}

wxString TorxCPAssistantHTMLStaticText::MakePage(const std::vector<std::vector<int>>& groups)
{
    const wxString imageText = TranslateText(wxString::FromUTF8("图像 %d"));
    wxString page;
    for (const std::vector<int>& group : groups)
    {
        if (group.empty())
            continue;
        wxString line;
        for (size_t i = 0; i < group.size(); ++i)
        {
            // Group {3, 5, 7} gives "image:3", "pair:3:5" and "pair:3:7": each later image is
            // paired with the first, not with its neighbour.
            const wxString href =
                i == 0 ? wxString::Format("image:%d", group[0]) : wxString::Format("pair:%d:%d", group[0], group[i]);
            line += wxString::Format("%s<a href=\"%s\">%s</a>", i ? ", " : "", href,
                                     wxString::Format(imageText, group[i]));
        }
        page += line + "<br>";
    }
    if (groups.size() > 1)
        page += "<a href=\"gencp\">" + TranslateText(wxString::FromUTF8("生成控制点")) + "</a>";
    return page;
}
