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

constexpr OrvexMainWindow kMainWindow{&CreateMainFrame};
} // namespace

const OrvexMainWindow& GetOrvexMainWindow()
{
    return kMainWindow;
}
