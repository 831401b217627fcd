// What the main window's tests share: the frame made as the program makes it, over a data unit
// in a private configuration with a copy of the rowA example open and the presenter's message
// boxes answered and recorded.
#pragma once

#include "EditorsTestSupport.h"
#include "MainFrame.h"

#include <wx/weakref.h>

class MainFrameFixture : public RowAWindowFixture
{
protected:
    void TearDown() override
    {
        if (m_Frame)
            m_Frame->Destroy();
        PumpPending();
        RowAWindowFixture::TearDown();
    }

    // The frame, shown, with the events of its creation handled.
    MainFrame* OpenFrame()
    {
        m_Frame = new MainFrame(*m_Unit, nullptr, kMainFrameId, "Orvex", wxDefaultPosition, wxSize(666, 488),
                                kMainFrameStyle);
        m_Frame->Show();
        PumpPending();
        return m_Frame.get();
    }

    wxWeakRef<MainFrame> m_Frame;
};
