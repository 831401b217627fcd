// What the assistant's window tests share: the main window over rowA, the project's state set
// from a few values, the notebook's current page, and a press on a link of an HTML text as the
// user's click makes it, with what the press threw.
#pragma once

#include "MainFrameTestSupport.h"
#include "TbqLockableObservable.h"
#include "TbqWebPageOpener.h"
#include "TorxDataUnit.h"
#include "TorxImage.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"
#include "TvkwxStaticHtml.h"

#include <wx/frame.h>

#include <functional>
#include <string>
#include <vector>

class AssistantWindowFixture : public MainFrameFixture
{
protected:
    TvkwxStaticHtml* Html(int id) const { return dynamic_cast<TvkwxStaticHtml*>(m_Frame->FindWindow(id)); }

    int CurrentPage() const
    {
        auto* notebook = dynamic_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId));
        wxWindow* page = notebook ? notebook->GetCurrentPage() : nullptr;
        return page ? page->GetId() : -1;
    }

    // What running the call threw: "" for nothing, "abort" for TvkAbort, else the message.
    static std::string Outcome(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const TvkAbort&)
        {
            return "abort";
        }
        catch (const TvkException& failure)
        {
            return failure.GetMessage().utf8_string();
        }
        return "";
    }

    // The link event of the text as a click on a link to href sends it; as the text does, a link
    // nobody handles goes to the web-page opener. What handling it threw.
    std::string ClickLink(int id, const wxString& href)
    {
        TvkwxStaticHtml* html = Html(id);
        wxCommandEvent event(vkEVT_STATIC_HTML_LINK_CLICKED, id);
        event.SetEventObject(html);
        event.SetString(href);
        return Outcome([&] {
            if (!html->GetEventHandler()->ProcessEvent(event))
                OpenWebPage(href);
        });
    }

    // Presses the button of the frame as its click would; what the press threw.
    std::string PressButton(int id)
    {
        wxWindow* button = m_Frame->FindWindow(id);
        wxCommandEvent press(wxEVT_BUTTON, id);
        press.SetEventObject(button);
        return Outcome([&] { button->GetEventHandler()->ProcessEvent(press); });
    }

    // Each image's link to the one before it.
    void SetLinks(const std::vector<bool>& links)
    {
        TorxProject& project = Project();
        // The project before its image, as every writer takes them: the preview's warp workers
        // read the project and then an image.
        TbqUpdateLocker lock(&project);
        for (size_t i = 0; i < links.size(); ++i)
            project.images[i]->SetBool(&project.images[i]->linkToPrevious, links[i]);
    }

    // Exposure times of the images in order (-1 unknown), told as a change of the whole project.
    void SetExposureTimes(const std::vector<double>& times)
    {
        TorxProject& project = Project();
        {
            TbqUpdateLocker lock(&project);
            for (size_t i = 0; i < times.size(); ++i)
                project.images[i]->metadata.exposureTime = times[i];
        }
        project.NotifyStructureChanged(0, -1, -1);
    }
};
