// TbqFileDropTarget: lets a window take files dragged from the file manager. A drop is not
// acted on inside the drag: its names and point are kept and an event is queued, whose
// handler reads them from the event loop.
#pragma once

#include <wx/dnd.h>
#include <wx/window.h>
#include <wx/event.h>

#include <deque>

// Queued to the target for every accepted drop: id -1, the target as event object.
wxDECLARE_EVENT(bqEVT_FILES_DROPPED, wxCommandEvent);

class TbqFileDropTarget : public wxEvtHandler, public wxFileDropTarget
{
public:
    explicit TbqFileDropTarget(wxWindow* owner);

    // The drop of the event being handled (or handled last): where it landed, in the owner's
    // client coordinates, and the names, which replace what files held.
    void GetDrop(wxPoint& point, wxArrayString& files) const;

    void Enable(bool enable) { m_Enabled = enable; }
    bool IsEnabled() const { return m_Enabled; }
    wxWindow* GetOwner() const { return m_Owner; }

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

    // Each queued event answers with its own drop, so that a second drop made before the
    // first event is handled is not read twice, not even by a handler whose dialog lets the
    // second event run first; a window being destroyed hears of no more drops.
    bool ProcessEvent(wxEvent& event) override;

private:
    struct Drop
    {
        wxPoint point;
        wxArrayString files;
    };

    bool Accepting() const;
    bool OwnerGoing() const;

    std::deque<Drop> m_Waiting;
    Drop m_Current;
    // Drop events being handled, more than one where a handler's loop runs the next.
    int m_Handling = 0;
    bool m_Enabled = true;
    wxWindow* m_Owner;
};

// Makes a new target the window's drop target and sends its drops to the handler of sink.
template <class Class, class Sink>
TbqFileDropTarget* InstallFileDropTarget(wxWindow* window, void (Class::*handler)(wxCommandEvent&), Sink* sink)
{
    auto* target = new TbqFileDropTarget(window);
    window->SetDropTarget(target);
    target->Bind(bqEVT_FILES_DROPPED, handler, sink);
    return target;
}

// Switches dropping on window on or off; the window's target, or null where it has none of
// this kind (nothing changes then).
TbqFileDropTarget* EnableFileDrop(wxWindow* window, bool enable);
