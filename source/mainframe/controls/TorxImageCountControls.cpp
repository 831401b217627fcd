// The controls of the main window that offer one entry per project image.
#include "TorxImageCountControls.h"

#include "TbqWindowUtilities.h"
#include "TorxBusyCounter.h"
#include "TorxFrameControls.h"
#include "TvkwxTabBar.h"

void SetImageCount(wxWindow& frame, int count, int& lastCount, int& busyCounter, const TbqodControlLinkList* links)
{
    const TorxBusyCounterScope busy(busyCounter);
    if (count != lastCount)
    {
        for (int id : kImageTabBarIds)
        {
            if (auto* bar = dynamic_cast<TvkwxTabBar*>(FindChildWindowById(id, &frame)))
                bar->SetTabCount(count);
        }
        lastCount = count;
    }
    for (int id : kImageChoiceIds)
        FillImageChoice(frame, id, count);
    // A refill keeps only a selection below the new count: the project's value may fit now.
    if (links == nullptr)
        return;
    if (TbqodControlLink* link = FindControlLinkById(*links, kColourReferenceChoiceId))
        link->UpdateControl();
}
