// The control-point assistant's text: the groups of images that control points join, each
// image a link, and with several groups the link that generates control points.
#pragma once

#include "TvkwxStaticHtml.h"

#include <vector>

class TorxProject;

class TorxCPAssistantHTMLStaticText : public TvkwxStaticHtml
{
public:
    // For creation by class name: no window.
    TorxCPAssistantHTMLStaticText() = default;
    TorxCPAssistantHTMLStaticText(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                                  const wxSize& size = wxDefaultSize, long style = 0,
                                  const wxString& name = "StaticHtml");

    // Computes the page of the project's connected image groups on the calling (GUI) thread
    // and shows it.
    void UpdateFromProject(TorxProject& project);
    // Every group as a line of "图像 %d" links: the first image "image:a", each further one
    // "pair:a:b" with a the group's first; with several groups "生成控制点" linked to "gencp".
    static wxString MakePage(const std::vector<std::vector<int>>& groups);

private:
    wxDECLARE_DYNAMIC_CLASS(TorxCPAssistantHTMLStaticText);
};
