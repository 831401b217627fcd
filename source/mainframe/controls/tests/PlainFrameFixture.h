// A shown plain frame with one panel: the main window's stand-in, whose controls the frame's
// routines find by id.
#pragma once

#include "GuiTestMain.h"
#include "ScopedTopFrame.h"

#include <wx/panel.h>

#include <gtest/gtest.h>

#include <optional>

class PlainFrameFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Top.emplace();
        m_Panel = new wxPanel(m_Top->Get());
    }

    void TearDown() override { m_Top.reset(); }

    wxFrame& Frame() { return *m_Top->Get(); }

    std::optional<ScopedTopFrame> m_Top;
    wxPanel* m_Panel = nullptr;
};
