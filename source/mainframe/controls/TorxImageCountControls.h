// The controls of the main window that offer one entry per project image.
#pragma once

#include "TbqodControlLinkList.h"

class wxWindow;

// The colour-correction reference choice, whose link shows its value again after a refill.
constexpr int kColourReferenceChoiceId = 10130;

// The tab bars of the image pages and the image choices.
constexpr int kImageTabBarIds[] = {10099, 10068, 10148};
constexpr int kImageChoiceIds[] = {10140, kColourReferenceChoiceId};

// With busyCounter raised while it runs: when count differs from lastCount, gives the tab bars
// count tabs and notes it in lastCount; then fills the image choices (FillImageChoice) and lets
// the link of kColourReferenceChoiceId among links (when given) show its value again.
void SetImageCount(wxWindow& frame, int count, int& lastCount, int& busyCounter,
                   const TbqodControlLinkList* links = nullptr);
