// Whether the test program could start wxWidgets' GUI (a display is there).
#pragma once

bool GuiStarted();

#define SKIP_WITHOUT_DISPLAY()                                                     \
    do                                                                             \
    {                                                                              \
        if (!GuiStarted())                                                         \
            GTEST_SKIP() << "no display for wxWidgets: run the tests under xvfb-run"; \
    } while (false)
