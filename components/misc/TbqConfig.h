// The options store shared by running instances through one XML file in the user's profile.
#pragma once

#include "PosixFileIo.h"
#include "TbqConfigFile.h"

#include <wx/event.h>
#include <wx/thread.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

class Tvk64BitFileStream;

// Typed values under '/'-separated keys, with defaults the program registers. Every
// access first merges what other processes saved (key-level, last writer wins), and
// changes reach the file soon after they are made, through an exclusively created
// temporary file that replaces the old one. Saves of all instances take turns through a
// lock file beside the options file, each merging the file afresh before it writes, so no
// save drops a key another instance saved. Any thread may use a store.
class TbqConfig : public wxEvtHandler
{
public:
    // The file is "配置.xml" in the subfolder of the user's roaming or local folder, or of
    // the all-users folder. Nothing is read until the first access.
    TbqConfig(const wxString& subfolder, bool allUsers, bool roaming);
    // Saves what changed; never throws (failures go to the message hook).
    ~TbqConfig() override;

    // The stored value, else the default, else an empty String.
    TbqVariant GetValue(const wxString& key);
    // Stores the value unless it equals, read as the value's kind, what GetValue gives.
    void SetValue(const wxString& key, const TbqVariant& value);
    // The key falls back to its default.
    void RemoveValue(const wxString& key);
    void SetDefault(const wxString& key, const TbqVariant& value);
    TbqVariant GetDefault(const wxString& key);
    // Whether a value is stored for exactly this key; defaults do not count.
    bool HasValue(const wxString& key);
    void GetAllValues(TbqConfigValues& values);
    // Saves when anything changed since the last save.
    void Flush();

    wxString GetFilePath() const { return m_FilePath; }

    // Milliseconds of a clock that never goes backwards; tests inject their own.
    using Clock = std::int64_t (*)();
    void SetClock(Clock clock);

    // The steps of a save, for tests that end the process in between.
    enum class SaveStep
    {
        TemporaryCreated = 1,
        TemporaryWritten,
        TemporaryTimeRead,
        Replaced
    };
    using SaveStepHook = void (*)(SaveStep step);
    static void SetSaveStepHook(SaveStepHook hook);

private:
    void PostChangedEvent();
    void OnChangedEvent(wxThreadEvent& event);
    void CheckFileChanged();
    // Reloads the file when it differs from the version the values reflect, or always.
    void MergeFile(bool evenWhenUnchanged);
    void Reload(const platform::FileIdentity& identity);
    void Save();
    // An exclusively created file beside the options file; returns its name.
    wxString CreateTemporaryFile(std::unique_ptr<Tvk64BitFileStream>& stream);
    TbqVariant CurrentValue(const wxString& key) const;

    TbqConfigValues m_Values;
    TbqConfigValues m_Defaults;
    std::set<wxString, TbqUtf16Less> m_ChangedKeys;
    // The file version m_Values reflects: its time and inode, so that two saves within one
    // tick of the file clock still differ.
    platform::FileIdentity m_LoadedFile;
    bool m_EventPending = false;
    wxString m_FilePath;
    bool m_Checked = false;
    std::int64_t m_LastCheckTime = 0;
    Clock m_Clock;
    // Held for the whole of every operation; re-entrant because they call each other.
    std::recursive_mutex m_Lock;
};

// Where the store reports what it cannot throw: a damaged file found while merging, a
// failed save in the destructor. The hook runs on the store's thread with its lock held,
// so it must not block nor use the store; the application posts a message box to the
// GUI thread. Without a hook the message goes to standard error.
using TbqConfigMessageHook = void (*)(const wxString& message, const wxString& caption);
void SetConfigMessageHook(TbqConfigMessageHook hook);
