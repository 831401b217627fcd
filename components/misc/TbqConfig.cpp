// The options store shared by running instances through one XML file in the user's profile.
#include "TbqConfig.h"

#include "PosixClock.h"
#include "TbqFileSystem.h"
#include "TbqRandom.h"
#include "Tvk64BitFileStream.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "TvkWriteFailure.h"

#include <wx/app.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace
{
wxDEFINE_EVENT(TBQ_CONFIG_CHANGED, wxThreadEvent);

// Another process may replace the file at any time; looking costs one stat, at most
// once per this many milliseconds.
constexpr std::int64_t kCheckInterval = 10;
constexpr int kTemporaryNameTries = 100;

std::atomic<TbqConfigMessageHook> g_MessageHook{nullptr};
std::atomic<TbqConfig::SaveStepHook> g_SaveStepHook{nullptr};

std::int64_t SystemClock()
{
    return static_cast<std::int64_t>(platform::MonotonicMilliseconds());
}

void ReportMessage(const wxString& message)
{
    const wxString caption = TranslateText(wxString::FromUTF8("消息"));
    if (const TbqConfigMessageHook hook = g_MessageHook.load())
        hook(message, caption);
    else
        std::fprintf(stderr, "%s\n", message.utf8_string().c_str());
}

void ReachedSaveStep(TbqConfig::SaveStep step)
{
    if (const TbqConfig::SaveStepHook hook = g_SaveStepHook.load())
        hook(step);
}

// The folder part of the path with its trailing '/'.
wxString FolderOf(const wxString& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// The turn of one save among all running instances: the exclusive lock of a file beside
// the options file, held from the last look at the file to the rename.
class SaveTurn
{
public:
    explicit SaveTurn(const wxString& optionsPath)
    {
        try
        {
            m_Fd = platform::LockFileExclusively(NativePath(optionsPath + ".lock"));
        }
        catch (const std::system_error& error)
        {
            ThrowWriteFailed(optionsPath, error.code().value());
        }
    }
    ~SaveTurn() { platform::CloseFile(m_Fd); }
    SaveTurn(const SaveTurn&) = delete;
    SaveTurn& operator=(const SaveTurn&) = delete;

private:
    int m_Fd = -1;
};
}

void SetConfigMessageHook(TbqConfigMessageHook hook)
{
    g_MessageHook = hook;
}

void TbqConfig::SetSaveStepHook(SaveStepHook hook)
{
    g_SaveStepHook = hook;
}

TbqConfig::TbqConfig(const wxString& subfolder, bool allUsers, bool roaming)
    : m_FilePath(GetSpecialFolder(subfolder, allUsers, roaming) + wxString::FromUTF8("配置.xml")), m_Clock(SystemClock)
{
    Bind(TBQ_CONFIG_CHANGED, &TbqConfig::OnChangedEvent, this);
}

TbqConfig::~TbqConfig()
{
    try
    {
        Flush();
    }
    catch (const TvkException& e)
    {
        ReportMessage(e.GetMessage());
    }
    catch (...)
    {
        ReportMessage(TranslateText(wxString::FromUTF8("未能写入到文件:\n")) + m_FilePath);
    }
}

void TbqConfig::SetClock(Clock clock)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_Clock = clock ? clock : SystemClock;
}

TbqVariant TbqConfig::GetValue(const wxString& key)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    CheckFileChanged();
    return CurrentValue(key);
}

TbqVariant TbqConfig::CurrentValue(const wxString& key) const
{
    const auto stored = m_Values.find(key);
    if (stored != m_Values.end())
        return stored->second;
    const auto fallback = m_Defaults.find(key);
    return fallback != m_Defaults.end() ? fallback->second : TbqVariant();
}

void TbqConfig::SetValue(const wxString& key, const TbqVariant& value)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    CheckFileChanged();
    if (value.IsEqual(CurrentValue(key), value.GetKind()))
        return;
    m_Values[key] = value;
    m_ChangedKeys.insert(key);
    PostChangedEvent();
}

void TbqConfig::RemoveValue(const wxString& key)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (m_Values.erase(key) == 0)
        return;
    m_ChangedKeys.insert(key);
    PostChangedEvent();
}

void TbqConfig::SetDefault(const wxString& key, const TbqVariant& value)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_Defaults[key] = value;
}

TbqVariant TbqConfig::GetDefault(const wxString& key)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    const auto found = m_Defaults.find(key);
    return found != m_Defaults.end() ? found->second : TbqVariant();
}

bool TbqConfig::HasValue(const wxString& key)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_Values.count(key) != 0;
}

void TbqConfig::GetAllValues(TbqConfigValues& values)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    CheckFileChanged();
    values = m_Values;
}

void TbqConfig::Flush()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    CheckFileChanged();
    if (!m_ChangedKeys.empty())
        Save();
}

void TbqConfig::PostChangedEvent()
{
    // Queued only while an application runs its event system; one event carries a whole
    // burst of changes into one save.
    if (m_EventPending || !wxTheApp)
        return;
    m_EventPending = true;
    // wxThreadEvent: the base library's event that may be queued from any thread.
    AddPendingEvent(wxThreadEvent(TBQ_CONFIG_CHANGED, 0));
}

void TbqConfig::OnChangedEvent(wxThreadEvent&)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_EventPending = false;
    Flush();
}

void TbqConfig::CheckFileChanged()
{
    const std::int64_t now = m_Clock();
    if (m_Checked && now - m_LastCheckTime <= kCheckInterval)
        return;
    m_Checked = true;
    m_LastCheckTime = now;
    MergeFile(false);
}

void TbqConfig::MergeFile(bool evenWhenUnchanged)
{
    const platform::FileIdentity current = platform::GetFileIdentity(NativePath(m_FilePath));
    // A missing file is never reloaded: the store keeps what it has.
    if (current.exists && (evenWhenUnchanged || !(current == m_LoadedFile)))
        Reload(current);
}

void TbqConfig::Reload(const platform::FileIdentity& identity)
{
    m_LoadedFile = identity;
    TbqConfigValues fresh;
    try
    {
        ReadConfigFile(m_FilePath, fresh);
    }
    catch (const TvkException& e)
    {
        ReportMessage(TranslateText(wxString::FromUTF8("配置文件被破坏:\n")) + m_FilePath + "\n" + e.GetMessage());
    }
    // This process's unsaved changes win over the file, removals included.
    for (const wxString& key : m_ChangedKeys)
    {
        const auto local = m_Values.find(key);
        if (local != m_Values.end())
            fresh[key] = local->second;
        else
            fresh.erase(key);
    }
    m_Values.swap(fresh);
}

wxString TbqConfig::CreateTemporaryFile(std::unique_ptr<Tvk64BitFileStream>& stream)
{
    const wxString folder = FolderOf(m_FilePath);
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt)
    {
        const wxString name = wxString::Format("%sConfig%d_%d_%d.tmp", folder, static_cast<int>(getpid() % 1000),
                                               static_cast<int>(gettid() % 1000), RandomInt(10000));
        // A name that exists, whatever it is (even a planted link), is left alone.
        stream = Tvk64BitFileStream::CreateExclusive(name, m_FilePath);
        if (stream)
            return name;
    }
    ThrowWriteFailed(m_FilePath, EEXIST);
}

void TbqConfig::Save()
{
    CreateFolder(FolderOf(m_FilePath), 0777);
    const SaveTurn turn(m_FilePath);
    // No other instance replaces the file until this save is done, so what it holds now is
    // all this save must keep; the check interval does not apply here.
    MergeFile(true);
    std::unique_ptr<Tvk64BitFileStream> stream;
    const wxString temporary = CreateTemporaryFile(stream);
    ReachedSaveStep(SaveStep::TemporaryCreated);
    bool replaced = false;
    try
    {
        WriteConfigFile(std::move(stream), m_Values);
        ReachedSaveStep(SaveStep::TemporaryWritten);
        const platform::FileIdentity written = platform::GetFileIdentity(NativePath(temporary));
        ReachedSaveStep(SaveStep::TemporaryTimeRead);
        Tvk64BitFileStream::CommitReplace(temporary, m_FilePath);
        replaced = true;
        ReachedSaveStep(SaveStep::Replaced);
        // The store's own save is the version it holds: no reload of it follows.
        m_ChangedKeys.clear();
        m_LoadedFile = written;
    }
    catch (...)
    {
        if (!replaced)
            RemoveFileIfExists(temporary);
        throw;
    }
}
