// Releasing process-wide GUI objects while wxWidgets still runs.
#include "TbqGuiShutdown.h"

#include <wx/module.h>

#include <utility>
#include <vector>

namespace
{
// Made by the first registration and deleted by OnExit. Being a plain pointer, it leaves nothing
// to run at static destruction.
std::vector<std::function<void()>>* g_Releases = nullptr;

class GuiShutdownModule : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        if (!g_Releases)
            return;
        while (!g_Releases->empty())
        {
            // Taken out of the list before it is called, so a release may itself register another:
            // the vector can grow safely and the loop runs the newcomer next.
            const std::function<void()> release = std::move(g_Releases->back());
            g_Releases->pop_back();
            release();
        }
        delete g_Releases;
        g_Releases = nullptr;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(GuiShutdownModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(GuiShutdownModule, wxModule);
}

void ReleaseAtGuiShutdown(std::function<void()> release)
{
    if (!g_Releases)
        g_Releases = new std::vector<std::function<void()>>;
    g_Releases->push_back(std::move(release));
}
