// Where a top-level window stood and how large it was, kept in the options store.
#pragma once

#include <wx/string.h>

class TbqConfig;
class wxTopLevelWindow;

// Keeps a window's outer rectangle under "FormPos/" + form name + "/Left", "/Top", "/Width"
// and "/Height" (Int values, virtual-screen pixels). The window attaches it once it exists,
// restores before it is shown and saves when it closes. GUI thread only.
class TbqFormPos
{
public:
    TbqFormPos() = default;

    // Neither the window nor the store is owned; both must outlive the record's use.
    void Attach(wxTopLevelWindow* window, TbqConfig* config, const wxString& formName, bool keepPosition,
                bool keepSize);
    // Stores the rectangle of a window in its normal state; a maximised, iconised or full-screen
    // window leaves the last normal placement stored. What is not kept is removed.
    void Save();
    // Gives a window in its normal state what is stored for the kept parts, always brought onto
    // a display, even when nothing is stored. Stored sizes below 1 are ignored and those
    // above 32767, the largest window X11 knows, are cut to it. A frame not shown yet keeps its
    // place while the window manager first places it; a window not shown yet takes its stored
    // outer size once framed and active (its client size till then), unless the user sized it before.
    void Restore();

    const wxString& GetKeyPrefix() const { return m_KeyPrefix; }

private:
    bool IsInNormalState() const;
    // Replaces value with the stored one when the key is there; extents only with 1 .. 32767.
    void ReadStored(const wxString& key, int& value);
    // Whether a size was kept (a positive one): value then holds it.
    bool ReadExtent(const wxString& key, int& value);
    void Store(const wxString& key, bool keep, int value);

    wxTopLevelWindow* m_Window = nullptr;
    TbqConfig* m_Config = nullptr;
    wxString m_KeyPrefix;
    bool m_KeepPosition = false;
    bool m_KeepSize = false;
};
