// What the main window's tests share: the frame made as the program makes it, over a data unit
// in a private configuration with a copy of the rowA example open and the presenter's message
// boxes answered and recorded.
#pragma once

#include "EditorsTestSupport.h"
#include "MainFrame.h"
#include "MainFrameStart.h"
#include "OrvexApp.h"
#include "TorxImageFileProbe.h"
#include "TorxImageInfo.h"
#include "TvkException.h"

#include <wx/bookctrl.h>
#include <wx/weakref.h>

#include <functional>
#include <string>

class MainFrameFixture : public RowAWindowFixture
{
protected:
    void TearDown() override
    {
        if (m_Frame)
            m_Frame->Destroy();
        PumpPending();
        RowAWindowFixture::TearDown();
        if (m_ProbeInstalled)
            SetImageInfoFunction(m_PreviousProbe);
    }

    // Files added from now on are probed as the program probes them (it installs the probe
    // when it starts): one that cannot be read is refused.
    void InstallTheProgramsImageProbe()
    {
        m_PreviousProbe = SetImageInfoFunction(nullptr);
        m_ProbeInstalled = true;
        InstallImageInfoProbe();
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

    // The frame as the program's start makes it, shown.
    MainFrame* OpenAsTheProgramDoes()
    {
        m_Frame = dynamic_cast<MainFrame*>(GetOrvexMainWindow().create(*m_Unit));
        m_Frame->Show();
        PumpUntil([this] { return m_Frame->IsShownOnScreen(); }, "the main window on screen");
        PumpPending();
        return m_Frame.get();
    }

    // Selects every page the notebook shows in turn and hands it, with its position, to check.
    void ForEachShownPage(const std::function<void(size_t, wxWindow&)>& check)
    {
        auto* notebook = dynamic_cast<wxBookCtrlBase*>(m_Frame->FindWindow(kMainNotebookId));
        ASSERT_NE(notebook, nullptr);
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        {
            notebook->SetSelection(i);
            PumpPending();
            check(i, *notebook->GetPage(i));
        }
    }

    // Sends a command event of that type and id to the frame, from the control of that id when
    // there is one, and handles what follows: "" when the handler returned, "cancelled" for
    // TvkAbort, else the TvkException's message.
    std::string SendCommand(wxEventType type, int id, int value = 0)
    {
        wxWindow* control = m_Frame->FindWindow(id);
        wxCommandEvent event(type, id);
        event.SetEventObject(control ? control : m_Frame.get());
        event.SetInt(value);
        std::string outcome;
        try
        {
            m_Frame->GetEventHandler()->ProcessEvent(event);
        }
        catch (const TvkAbort&)
        {
            outcome = "cancelled";
        }
        catch (const TvkException& failure)
        {
            outcome = failure.GetMessage().utf8_string();
        }
        PumpPending();
        return outcome;
    }

    // Selects the notebook page that holds the window, so that it can take the focus.
    void ShowPageOf(wxWindow* window)
    {
        auto* notebook = dynamic_cast<wxBookCtrlBase*>(m_Frame->FindWindow(kMainNotebookId));
        for (wxWindow* w = window; w && notebook; w = w->GetParent())
        {
            if (w->GetParent() == notebook)
                notebook->SetSelection(notebook->FindPage(w));
        }
        PumpPending();
    }

    wxWeakRef<MainFrame> m_Frame;

private:
    TorxImageInfoFunction m_PreviousProbe = nullptr;
    bool m_ProbeInstalled = false;
};
