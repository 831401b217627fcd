// The main window as normal mode's start-up makes it (SetMainWindow, OrvexApp.h).
#pragma once

struct OrvexMainWindow;

// Makes the frame over the data unit with the title "Orvex", 666 x 488.
const OrvexMainWindow& GetOrvexMainWindow();
