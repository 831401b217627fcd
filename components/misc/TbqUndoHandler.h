// Snapshot-based undo and redo history with merging of quick repeated edits.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

class TbqUndoHandler;

// An opaque state made by the observer; null means none.
using TbqUndoSnapshot = void*;

// Made by the owner of the document. Unlike the other observer interfaces the
// destructor comes first.
class MbqUndoHandlerObserver
{
public:
    virtual ~MbqUndoHandlerObserver() = default;
    virtual TbqUndoSnapshot CreateSnapshot(TbqUndoHandler* handler) = 0;
    virtual void RestoreSnapshot(TbqUndoHandler* handler, TbqUndoSnapshot snapshot) = 0;
    // Both are called while entries are dropped, also from the handler's destructor.
    virtual void DeleteSnapshot(TbqUndoHandler* handler, TbqUndoSnapshot snapshot) noexcept = 0;
    virtual void UndoStateChanged(TbqUndoHandler* handler) noexcept = 0;
};

class TbqUndoHandler
{
public:
    // Milliseconds of a clock that never goes backwards; replaceable for tests.
    using Clock = std::int64_t (*)();

    explicit TbqUndoHandler(Clock clock = nullptr);
    TbqUndoHandler(const TbqUndoHandler&) = delete;
    TbqUndoHandler& operator=(const TbqUndoHandler&) = delete;
    ~TbqUndoHandler();

    void SetObserver(MbqUndoHandlerObserver* observer) { m_Observer = observer; }

    // Records the state after an edit. A mergeable edit of the same non-zero kind within
    // 1500 ms of the previous one replaces that entry. When the snapshot cannot be made
    // the history stays as it was and the exception passes.
    void Add(const wxString& name, int kind, bool mergeable);
    void Undo();
    void Redo();
    void GetMenuTexts(wxString& undoText, bool& undoEnabled, wxString& redoText, bool& redoEnabled) const;
    // Drops every entry; with recordCurrent the current state becomes the first entry.
    void Clear(bool recordCurrent);
    // Drops entries from the end or the start until keep are left.
    void RemoveEntries(int keep, bool fromEnd);

    int GetEntryCount() const { return static_cast<int>(m_Snapshots.size()); }
    // Entries up to and including the current state; later ones are redo entries.
    int GetPosition() const { return m_Position; }

private:
    static constexpr std::int64_t kMergeWindowMs = 1500;

    bool MergesWithPrevious(int kind, bool mergeable, std::int64_t now) const;

    std::vector<TbqUndoSnapshot> m_Snapshots;
    std::vector<wxString> m_Names;
    int m_Limit = 100;
    int m_Position = 0;
    MbqUndoHandlerObserver* m_Observer = nullptr;
    int m_LastKind = 0;
    bool m_LastMergeable = false;
    std::int64_t m_LastTime = 0;
    Clock m_Clock;
};
