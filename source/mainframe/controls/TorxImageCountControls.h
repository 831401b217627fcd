// The controls of the main window that offer one entry per project image.
#pragma once

class wxWindow;

// The tab bars of the image pages and the image choices.
constexpr int kImageTabBarIds[] = {10099, 10068, 10148};
constexpr int kImageChoiceIds[] = {10140, 10130};

// With busyCounter raised while it runs: when count differs from lastCount, gives the tab bars
// count tabs and notes it in lastCount; then fills the image choices (FillImageChoice).
void SetImageCount(wxWindow& frame, int count, int& lastCount, int& busyCounter);
