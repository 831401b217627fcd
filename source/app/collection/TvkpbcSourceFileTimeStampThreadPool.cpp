// The one-worker pool that rescans the project's source files.
#include "TvkpbcSourceFileTimeStampThreadPool.h"

#include "TorxProject.h"

#include <wx/app.h>

TvkpbcSourceFileTimeStampThreadPool::TvkpbcSourceFileTimeStampThreadPool(TorxProjectBitmapCollection& collection,
                                                                         std::shared_ptr<TorxFileClock> clock)
    : m_Collection(collection), m_Clock(std::move(clock))
{
    SetPoolName("FileTimestamps");
    m_Collection.Bind(orxEVT_BITMAPCOLLECTION_FILES_CHANGED, &TorxProjectBitmapCollection::OnFilesChangedEvent,
                      &m_Collection);
    CreateThreads(1);
}

TvkpbcSourceFileTimeStampThreadPool::~TvkpbcSourceFileTimeStampThreadPool()
{
    // The worker calls this object's jobs: it ends before they go.
    StopThreads();
    m_Collection.Unbind(orxEVT_BITMAPCOLLECTION_FILES_CHANGED, &TorxProjectBitmapCollection::OnFilesChangedEvent,
                        &m_Collection);
}

void TvkpbcSourceFileTimeStampThreadPool::GetNextJob(int& job, bool* noMoreJobs)
{
    TorxProjectBitmapCollection::Lock lock(m_Collection);
    job = 0;
    *noMoreJobs = !m_Collection.m_CheckFileTimestamps;
}

void TvkpbcSourceFileTimeStampThreadPool::DoJob(const int&, TvkMultiLevelProgress* progress)
{
    ScanAndSwap(progress);
    m_Clock->WaitOneSecond(progress);
}

void TvkpbcSourceFileTimeStampThreadPool::ScanAndSwap(TvkMultiLevelProgress* progress)
{
    TbqSmartPointer<TvkpbcFileTimeTable> old;
    {
        TorxProjectBitmapCollection::Lock lock(m_Collection);
        old = m_Collection.m_FileTimes;
    }
    const TbqSmartPointer<TvkpbcFileTimeTable> fresh(new TvkpbcFileTimeTable);
    const bool changed = ScanFileTimes(progress, *old, *fresh);
    {
        TorxProjectBitmapCollection::Lock lock(m_Collection);
        m_Collection.m_FileTimes = fresh;
    }
    if (!changed)
        return;
    // Changes of one scan reach the collection as one event, a second later: a program still
    // writing more files has finished by then.
    m_Clock->WaitOneSecond(progress);
    if (wxTheApp)
        m_Collection.AddPendingEvent(wxThreadEvent(orxEVT_BITMAPCOLLECTION_FILES_CHANGED));
}

bool TvkpbcSourceFileTimeStampThreadPool::ScanFileTimes(TvkMultiLevelProgress* progress,
                                                        const TvkpbcFileTimeTable& old, TvkpbcFileTimeTable& fresh)
{
    const std::vector<wxString> names = CopyProjectFileNames();
    {
        TorxProjectBitmapCollection::Lock lock(m_Collection);
        CopyKnownFileTimes(names, old, fresh);
    }
    return RescanFileTimes(names, fresh, *m_Clock, progress);
}

std::vector<wxString> TvkpbcSourceFileTimeStampThreadPool::CopyProjectFileNames()
{
    TorxProject* project = nullptr;
    {
        TorxProjectBitmapCollection::Lock lock(m_Collection);
        project = m_Collection.m_Project;
    }
    std::vector<wxString> names;
    if (!project)
        return names;
    // The project's lock comes before the collection's, so it is taken with that one let go;
    // the project outlives the worker, which Detach stops first.
    TbqReadLocker read(project);
    for (const auto& image : project->images)
        names.push_back(image->fileName.Get());
    return names;
}
