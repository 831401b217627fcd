// Snapshot-based undo and redo history with merging of quick repeated edits.
#include "TbqUndoHandler.h"

#include "PosixClock.h"
#include "TvkTranslation.h"

#include <utility>

namespace
{
// A monotonic clock, so that setting the wall clock neither merges nor splits edits.
std::int64_t MonotonicClock()
{
    return static_cast<std::int64_t>(platform::MonotonicMilliseconds());
}
}

TbqUndoHandler::TbqUndoHandler(Clock clock) : m_Clock(clock ? clock : &MonotonicClock) {}

TbqUndoHandler::~TbqUndoHandler()
{
    RemoveEntries(0, false);
    m_Position = 0;
}

bool TbqUndoHandler::MergesWithPrevious(int kind, bool mergeable, std::int64_t now) const
{
    return mergeable && m_Position == GetEntryCount() && kind != 0 && kind == m_LastKind && m_LastMergeable &&
           now - m_LastTime < kMergeWindowMs && m_Position > 0;
}

void TbqUndoHandler::Add(const wxString& name, int kind, bool mergeable)
{
    const std::int64_t now = m_Clock();
    const int keep = MergesWithPrevious(kind, mergeable, now) ? m_Position - 1 : m_Position;
    // Everything that can fail happens before an entry is dropped: a failed snapshot
    // leaves the history, and the entry a merge would replace, as they were.
    wxString entryName = name;
    m_Snapshots.reserve(m_Snapshots.size() + 1);
    m_Names.reserve(m_Names.size() + 1);
    const TbqUndoSnapshot snapshot = m_Observer ? m_Observer->CreateSnapshot(this) : nullptr;

    RemoveEntries(keep, true);
    m_Snapshots.push_back(snapshot);
    m_Names.push_back(std::move(entryName));
    m_Position = GetEntryCount();
    if (m_Limit < m_Position)
        RemoveEntries(m_Limit, false);
    if (m_Observer)
        m_Observer->UndoStateChanged(this);
    m_LastKind = kind;
    m_LastMergeable = mergeable;
    m_LastTime = now;
}

void TbqUndoHandler::Undo()
{
    if (m_Position <= 1)
        return;
    if (m_Observer)
        m_Observer->RestoreSnapshot(this, m_Snapshots[m_Position - 2]);
    --m_Position;
    if (m_Observer)
        m_Observer->UndoStateChanged(this);
    // The next edit starts a new entry instead of replacing the one undone to.
    m_LastMergeable = false;
}

void TbqUndoHandler::Redo()
{
    if (m_Position >= GetEntryCount())
        return;
    if (m_Observer)
        m_Observer->RestoreSnapshot(this, m_Snapshots[m_Position]);
    ++m_Position;
    if (m_Observer)
        m_Observer->UndoStateChanged(this);
}

void TbqUndoHandler::GetMenuTexts(wxString& undoText, bool& undoEnabled, wxString& redoText,
                                  bool& redoEnabled) const
{
    undoEnabled = m_Position > 1;
    undoText = TranslateText(wxString::FromUTF8("撤消"));
    if (undoEnabled)
        undoText += " " + m_Names[m_Position - 1];
    redoEnabled = m_Position < GetEntryCount();
    redoText = TranslateText(wxString::FromUTF8("重做"));
    if (redoEnabled)
        redoText += " " + m_Names[m_Position];
}

void TbqUndoHandler::Clear(bool recordCurrent)
{
    RemoveEntries(0, true);
    m_Position = 0;
    if (recordCurrent)
        Add(wxString(), 0, false);
}

void TbqUndoHandler::RemoveEntries(int keep, bool fromEnd)
{
    while (GetEntryCount() > keep)
    {
        const std::size_t index = fromEnd ? m_Snapshots.size() - 1 : 0;
        if (m_Snapshots[index] && m_Observer)
            m_Observer->DeleteSnapshot(this, m_Snapshots[index]);
        m_Snapshots.erase(m_Snapshots.begin() + index);
        m_Names.erase(m_Names.begin() + index);
        if (!fromEnd)
            --m_Position;
    }
    if (m_Position > GetEntryCount())
        m_Position = GetEntryCount();
    if (m_Position < 0)
        m_Position = 0;
}
