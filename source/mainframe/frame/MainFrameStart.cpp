// The main window as normal mode's start-up makes it.
#include "MainFrameStart.h"

#include "MainFrame.h"
#include "OrvexApp.h"
#include "TvkTranslation.h"

namespace
{
wxFrame* CreateMainFrame(TorxDataUnit& dataUnit)
{
    return new MainFrame(dataUnit, nullptr, kMainFrameId, TranslateText("Orvex"), wxDefaultPosition,
                         wxSize(666, 488), kMainFrameStyle);
}

void QueueFiles(wxFrame& frame, const std::vector<wxString>& files)
{
    static_cast<MainFrame&>(frame).QueueFilesToOpen(files);
}

constexpr OrvexMainWindow kMainWindow{&CreateMainFrame, &QueueFiles};
} // namespace

const OrvexMainWindow& GetOrvexMainWindow()
{
    return kMainWindow;
}
