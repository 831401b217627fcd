// Where a top-level window stood and how large it was, kept in the options store.
#include "TbqFormPos.h"

#include "TbqConfig.h"
#include "TbqDisplayFit.h"
#include "TbqVariant.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <memory>

namespace
{
// X11 keeps window sizes in 16-bit signed fields.
constexpr int kLargestExtent = 32767;

// Gives a window not yet shown its place again at each move or resize until it is activated.
// The first window of a kind is shown only once the window manager has told the toolkit the
// size of its frame; the toolkit then resizes it to keep the outer size given here, and openbox
// places that window anew, at the top left.
void KeepPlaceWhenShown(wxTopLevelWindow& window, const wxPoint& place)
{
    auto pending = std::make_shared<bool>(true);
    const auto keep = [&window, place, pending](wxEvent& event) {
        event.Skip();
        if (*pending && window.IsShown() && window.GetPosition() != place)
            window.Move(place);
    };
    window.Bind(wxEVT_MOVE, keep);
    window.Bind(wxEVT_SIZE, keep);
    // From its activation on the window is the user's.
    window.Bind(wxEVT_ACTIVATE, [pending](wxActivateEvent& event) {
        event.Skip();
        *pending = false;
    });
}

// Gives a window not yet shown the kept place and size. The toolkit learns the size of the window
// manager's frame only as the first window of the program shows: an outer size given before then
// has the frame taken off twice, below the window's smallest size, and the content is laid out at
// no size on the way. The client size is given now, as large as the kept outer size, and the outer
// size once the window is framed and active, unless the user has sized the window by then (the
// frame's arrival keeps the client size; the user's sizing changes it).
void RestoreWhenShown(wxTopLevelWindow& window, const wxRect& placed)
{
    window.Move(placed.GetPosition());
    window.SetClientSize(placed.GetSize() - (window.GetSize() - window.GetClientSize()));
    auto pending = std::make_shared<bool>(true);
    window.Bind(wxEVT_ACTIVATE, [&window, size = placed.GetSize(), given = window.GetClientSize(),
                                 pending](wxActivateEvent& event) {
        event.Skip();
        if (*pending && event.GetActive())
        {
            *pending = false;
            if (window.GetClientSize() == given)
                window.SetSize(size);
        }
    });
}
} // namespace

void TbqFormPos::Attach(wxTopLevelWindow* window, TbqConfig* config, const wxString& formName, bool keepPosition,
                        bool keepSize)
{
    m_Window = window;
    m_Config = config;
    m_KeyPrefix = "FormPos/" + formName;
    m_KeepPosition = keepPosition;
    m_KeepSize = keepSize;
}

bool TbqFormPos::IsInNormalState() const
{
    return !m_Window->IsIconized() && !m_Window->IsMaximized() && !m_Window->IsFullScreen();
}

void TbqFormPos::Store(const wxString& key, bool keep, int value)
{
    if (keep)
        m_Config->SetValue(m_KeyPrefix + key, TbqVariant(value));
    else
        m_Config->RemoveValue(m_KeyPrefix + key);
}

void TbqFormPos::Save()
{
    if (!m_Window || !m_Config || !IsInNormalState())
        return;
    const wxRect r = m_Window->GetRect();
    Store("/Left", m_KeepPosition, r.x);
    Store("/Top", m_KeepPosition, r.y);
    Store("/Width", m_KeepSize, r.width);
    Store("/Height", m_KeepSize, r.height);
}

void TbqFormPos::ReadStored(const wxString& key, int& value)
{
    if (m_Config->HasValue(m_KeyPrefix + key))
        value = m_Config->GetValue(m_KeyPrefix + key).AsInt();
}

bool TbqFormPos::ReadExtent(const wxString& key, int& value)
{
    int stored = 0;
    ReadStored(key, stored);
    if (stored < 1)
        return false;
    value = std::min(stored, kLargestExtent);
    return true;
}

void TbqFormPos::Restore()
{
    if (!m_Window || !m_Config || !IsInNormalState())
        return;
    wxRect r = m_Window->GetRect();
    if (m_KeepPosition)
    {
        ReadStored("/Left", r.x);
        ReadStored("/Top", r.y);
    }
    bool sizeKept = false;
    if (m_KeepSize)
    {
        sizeKept |= ReadExtent("/Width", r.width);
        sizeKept |= ReadExtent("/Height", r.height);
    }
    const wxRect placed = FitRectToDisplays(r.x, r.y, r.width, r.height);
    if (m_Window->IsShown())
        m_Window->SetSize(placed, wxSIZE_AUTO);
    else if (sizeKept)
        RestoreWhenShown(*m_Window, placed);
    else
        m_Window->Move(placed.GetPosition());
    // A dialog is moved by its own code while shown (its place follows its parent), which the
    // kept place would undo; only a frame is left to the window manager's first placing.
    if (!m_Window->IsShown() && !dynamic_cast<wxDialog*>(m_Window))
        KeepPlaceWhenShown(*m_Window, placed.GetPosition());
}

