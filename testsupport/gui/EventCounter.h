// Counts the events of one type as they are processed anywhere while it lives, wherever they
// were posted.
#pragma once

#include <wx/event.h>
#include <wx/eventfilter.h>

class EventCounter : public wxEventFilter
{
public:
    explicit EventCounter(wxEventType type) : m_Type(type) { wxEvtHandler::AddFilter(this); }
    ~EventCounter() override { wxEvtHandler::RemoveFilter(this); }
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == m_Type)
            ++count;
        return Event_Skip;
    }

    int count = 0;

private:
    wxEventType m_Type;
};
