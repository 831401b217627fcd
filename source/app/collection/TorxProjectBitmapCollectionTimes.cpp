// The collection's source-file times: the shared table the source stamps read, files rewritten
// in place, and the rescan's report of changed files.
#include "TorxBitmapStamps.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxSourceFileTimes.h"

void TorxProjectBitmapCollection::SetFileClock(std::shared_ptr<TorxFileClock> clock)
{
    Lock lock(*this);
    m_FileClock = std::move(clock);
}

std::shared_ptr<TorxFileClock> TorxProjectBitmapCollection::GetFileClock() const
{
    // The system's clock keeps no state: one serves every collection.
    static const std::shared_ptr<TorxFileClock> systemClock = std::make_shared<TorxSystemFileClock>();
    Lock lock(*this);
    return m_FileClock ? m_FileClock : systemClock;
}

std::int64_t TorxProjectBitmapCollection::GetCachedFileTime(const wxString& fileName)
{
    const TbqThreadSafeString key(fileName);
    TbqSmartPointer<TvkpbcFileTimeTable> table;
    std::shared_ptr<TorxFileClock> clock;
    std::int64_t time = 0;
    {
        Lock lock(*this);
        // Our own reference: the rescan may install a new table meanwhile.
        table = m_FileTimes;
        clock = GetFileClock();
        const auto found = table->find(key);
        if (found != table->end())
            time = found->second;
    }
    if (time != 0)
        return time;
    time = clock->GetFileTime(fileName);
    if (time != 0)
    {
        Lock lock(*this);
        (*table)[key] = time;
    }
    return time;
}

std::uint32_t TorxProjectBitmapCollection::GetFileGeneration(const wxString& fileName) const
{
    Lock lock(*this);
    const auto found = m_FileGenerations.find(fileName);
    return found == m_FileGenerations.end() ? 0 : found->second;
}

void TorxProjectBitmapCollection::InvalidateFile(const wxString& fileName)
{
    {
        Lock lock(*this);
        m_FileTimes->erase(TbqThreadSafeString(fileName));
        std::uint32_t& generation = m_FileGenerations[fileName];
        // 0 means "never rewritten" and must not come back after a wrap.
        if (++generation == 0)
            generation = 1;
    }
    // The new source stamp makes the update drop the old pixels at once and load the file again,
    // also when the rewrite kept the file's time.
    Update(-1, false);
}

void TorxProjectBitmapCollection::OnFilesChangedEvent(wxThreadEvent&)
{
    Update(-1, false);
}
