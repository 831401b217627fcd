// The thumbnail cache with its workers: which names get loaded and which thumbnails stay,
// results of jobs overtaken by a size change or a removal, pruning above the limit, and the
// notification of ready names.
//
// One worker takes the queue front first, so when it asks for the closing name every name
// queued before it is stored or discarded: the tests wait for that, never for time.
#include "FileTestSupport.h"
#include "ThrownMessage.h"
#include "ThumbnailTestFiles.h"
#include "TvkFileThumbnail.h"
#include "TvkThreadPool.h"
#include "TvkThumbnailCache.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>

namespace
{
constexpr char kClosing[] = "closing name, never added";

// A cache on one worker whose maker records the names it is asked for, marks the closing
// name, and may hold one name until released.
class SteeredCache
{
public:
    explicit SteeredCache(TvkThumbnailCache::Maker maker) : cache([this, maker](const wxString& name, int width,
                                                                               int height, TvkMultiLevelProgress* progress,
                                                                               TvkMemBitmap& thumbnail) {
              Make(maker, name, width, height, progress, thumbnail);
          })
    {
    }

    // Queues names and then the closing name, counts down afterQueueing when given, and waits
    // until the worker reached the closing name.
    void Prioritize(std::vector<wxString> names, std::latch* afterQueueing = nullptr)
    {
        names.push_back(kClosing);
        std::unique_lock lock(m_Mutex);
        const int seen = m_ClosingSeen;
        lock.unlock();
        cache.PrioritizeFiles(names);
        if (afterQueueing)
            afterQueueing->count_down();
        lock.lock();
        ASSERT_TRUE(m_Changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_ClosingSeen > seen; }));
    }

    std::vector<wxString> Loaded()
    {
        std::scoped_lock lock(m_Mutex);
        return m_Loaded;
    }

    // The next job of this name waits in the maker, after entered, until release.
    void Hold(const wxString& name)
    {
        std::scoped_lock lock(m_Mutex);
        m_Held = name;
    }
    std::latch entered{1};
    std::latch release{1};

private:
    void Make(const TvkThumbnailCache::Maker& maker, const wxString& name, int width, int height,
              TvkMultiLevelProgress* progress, TvkMemBitmap& thumbnail)
    {
        bool hold = false;
        {
            std::scoped_lock lock(m_Mutex);
            if (name == kClosing)
            {
                ++m_ClosingSeen;
                m_Changed.notify_all();
                return;
            }
            m_Loaded.push_back(name);
            hold = name == m_Held;
        }
        if (hold)
        {
            entered.count_down();
            release.wait();
        }
        maker(name, width, height, progress, thumbnail);
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_ClosingSeen = 0;
    std::vector<wxString> m_Loaded;
    wxString m_Held;

public:
    // Last, so that its workers end before the maker's state goes.
    TvkThumbnailCache cache;
};

// A w x h thumbnail for any name.
void MakeSmall(const wxString&, int width, int height, TvkMultiLevelProgress*, TvkMemBitmap& thumbnail)
{
    thumbnail.SetSizeAndFormat(width, height, pf24bit, false);
}

class ThumbnailCacheThreads : public testing::Test
{
protected:
    void SetUp() override { SetProcessorCounter([] { return 1; }); }
    void TearDown() override { SetProcessorCounter(nullptr); }
};

struct Step
{
    enum Kind
    {
        Add,
        Remove,
        Prioritize,
        Size
    };
    Kind kind;
    std::vector<std::string> names;
    int width = 0;
    int height = 0;
};

struct Expected
{
    std::string name;
    bool present;
    int width = 0;
    int height = 0;
};

TEST_F(ThumbnailCacheThreads, WhatIsLoadedAndWhatStays)
{
    const std::string missing = thumbnailtest::MissingTools();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    TemporaryFolder folder;
    thumbnailtest::MakeFiles(folder.Native());
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> loaded;
        std::vector<Expected> thumbnails;
    };
    const Step box{Step::Size, {}, 160, 120};
    const std::vector<Case> cases = {
        {"added, never prioritized", {box, {Step::Add, {"wide.jpg"}}}, {}, {{"wide.jpg", false}}},
        {"shrunk to the box, small ones kept, tall ones fitted",
         {box, {Step::Add, {"wide.jpg", "small.png", "tall.png"}},
          {Step::Prioritize, {"wide.jpg", "small.png", "tall.png"}}},
         {"wide.jpg", "small.png", "tall.png"},
         {{"wide.jpg", true, 160, 120}, {"small.png", true, 100, 50}, {"tall.png", true, 90, 120}}},
        {"unreadable: empty, and not loaded again until the size changes",
         {box, {Step::Add, {"broken.jpg"}}, {Step::Prioritize, {"broken.jpg"}}, {Step::Prioritize, {"broken.jpg"}},
          {Step::Size, {}, 80, 60}, {Step::Prioritize, {"broken.jpg"}}},
         {"broken.jpg", "broken.jpg"},
         {{"broken.jpg", true, 0, 0}}},
        {"a name given twice is queued once; one with a thumbnail is not queued",
         {box, {Step::Add, {"small.png", "tall.png"}}, {Step::Prioritize, {"small.png"}},
          {Step::Prioritize, {"small.png", "tall.png", "small.png", "tall.png"}}},
         {"small.png", "tall.png"},
         {{"small.png", true, 100, 50}, {"tall.png", true, 90, 120}}},
        {"a size change drops every thumbnail and loads nothing by itself",
         {box, {Step::Add, {"small.png"}}, {Step::Prioritize, {"small.png"}}, {Step::Size, {}, 40, 30},
          {Step::Prioritize, {}}},
         {"small.png"},
         {{"small.png", false}}},
        {"the last reference takes the thumbnail along",
         {box, {Step::Add, {"small.png", "small.png", "tall.png"}}, {Step::Prioritize, {"small.png", "tall.png"}},
          {Step::Remove, {"small.png", "tall.png"}}},
         {"small.png", "tall.png"},
         {{"small.png", true, 100, 50}, {"tall.png", false}}},
        {"a name prioritized but never added is loaded and thrown away",
         {box, {Step::Prioritize, {"small.png"}}},
         {"small.png"},
         {{"small.png", false}}},
    };
    auto path = [&](const std::string& name) { return folder.Path(name); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteeredCache steered(MakeFileThumbnail);
        for (const Step& step : c.steps)
        {
            std::vector<wxString> names;
            for (const std::string& name : step.names)
                names.push_back(path(name));
            if (step.kind == Step::Add)
                steered.cache.AddFiles(names);
            else if (step.kind == Step::Remove)
                steered.cache.RemoveFiles(names);
            else if (step.kind == Step::Prioritize)
                steered.Prioritize(names);
            else
                steered.cache.SetThumbnailSize(step.width, step.height);
        }
        std::vector<wxString> loaded;
        for (const std::string& name : c.loaded)
            loaded.push_back(path(name));
        EXPECT_EQ(steered.Loaded(), loaded);
        for (const Expected& e : c.thumbnails)
        {
            TvkMemBitmap thumbnail;
            ASSERT_EQ(steered.cache.GetThumbnail(path(e.name), thumbnail), e.present) << e.name;
            EXPECT_EQ(thumbnail.GetWidth(), e.width) << e.name;
            EXPECT_EQ(thumbnail.GetHeight(), e.height) << e.name;
        }
    }
}

TEST_F(ThumbnailCacheThreads, RemovingANameNeverAddedIsAnAssertion)
{
    TvkThumbnailCache cache(MakeSmall);
    cache.AddFile("a");
    const std::string message = MessageOf([&] { cache.RemoveFiles({"a", "b"}); });
    EXPECT_EQ(message.rfind("声明失败: components\\misc\\TvkThumbnailCache，行 ", 0), 0u) << message;
    EXPECT_TRUE(message.ends_with(":\nit != m_Filenames.end()")) << message;
    EXPECT_NE(MessageOf([&] { cache.RemoveFile("a"); }).find("it != m_Filenames.end()"), std::string::npos)
        << "the name before the failing one was removed";
}

// Above 2000 results a new wish keeps only the thumbnails it names.
TEST_F(ThumbnailCacheThreads, PruningAboveTheLimit)
{
    for (int results : {2000, 2001})
    {
        SCOPED_TRACE(results);
        SteeredCache steered(MakeSmall);
        std::vector<wxString> names;
        for (int i = 0; i < results; ++i)
            names.push_back(wxString::Format("n%04d", i));
        steered.cache.AddFiles(names);
        steered.Prioritize(names);
        const std::vector<wxString> wanted(names.begin(), names.begin() + 10);
        steered.Prioritize(wanted);
        TvkMemBitmap thumbnail;
        for (const wxString& name : wanted)
            EXPECT_TRUE(steered.cache.GetThumbnail(name, thumbnail)) << name;
        EXPECT_EQ(steered.cache.GetThumbnail(names[10], thumbnail), results == 2000);
        EXPECT_EQ(steered.cache.GetThumbnail(names.back(), thumbnail), results == 2000);
    }
}

// A job still making its thumbnail when the size changes or its name's last reference goes
// stores nothing; after a size change the name must be asked for again.
TEST_F(ThumbnailCacheThreads, ResultsOfOvertakenJobsAreDiscarded)
{
    struct Case
    {
        const char* what;
        bool changeSize;
        int widthAfterAskingAgain;
    };
    for (const Case& c : {Case{"size change", true, 40}, Case{"last reference", false, 0}})
    {
        SCOPED_TRACE(c.what);
        SteeredCache steered(MakeSmall);
        steered.cache.SetThumbnailSize(20, 10);
        steered.cache.AddFile("a");
        steered.Hold("a");
        steered.cache.PrioritizeFiles({"a"});
        steered.entered.wait();
        if (c.changeSize)
            steered.cache.SetThumbnailSize(40, 30);
        else
            steered.cache.RemoveFile("a");
        steered.release.count_down();
        steered.Prioritize({});
        TvkMemBitmap thumbnail;
        EXPECT_FALSE(steered.cache.GetThumbnail("a", thumbnail));
        steered.Prioritize({"a"});
        EXPECT_EQ(steered.cache.GetThumbnail("a", thumbnail), c.widthAfterAskingAgain > 0);
        EXPECT_EQ(thumbnail.GetWidth(), c.widthAfterAskingAgain);
    }
}

// A name asked for again while its job runs is queued (it has no thumbnail yet), but once
// that job stored the thumbnail the queued copy is not loaded a second time.
TEST_F(ThumbnailCacheThreads, ANameAskedForAgainWhileLoadingIsLoadedOnce)
{
    SteeredCache steered(MakeSmall);
    steered.cache.AddFile("a");
    steered.Hold("a");
    steered.cache.PrioritizeFiles({"a"});
    steered.entered.wait();
    steered.Prioritize({"a"}, &steered.release);
    EXPECT_EQ(steered.Loaded(), std::vector<wxString>{"a"});
    TvkMemBitmap thumbnail;
    EXPECT_TRUE(steered.cache.GetThumbnail("a", thumbnail));
}

struct Heard
{
    static void Record(void* heard, const std::vector<wxString>& names)
    {
        static_cast<Heard*>(heard)->calls.push_back(names);
    }
    std::vector<std::vector<wxString>> calls;
};

TEST_F(ThumbnailCacheThreads, TheCallbackHearsTheReadyNamesInOrder)
{
    wxInitializer application;
    Heard heard;
    SteeredCache steered(MakeSmall);
    steered.cache.SetCallback(&Heard::Record, &heard);
    steered.cache.AddFiles({"c", "a", "b", "B"});
    steered.Prioritize({"c", "a", "b", "B"});
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(heard.calls, (std::vector<std::vector<wxString>>{{"B", "a", "b", "c"}}));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(heard.calls.size(), 1u) << "one event for the burst";
    steered.Prioritize({"c", "a", "d"});
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(heard.calls.size(), 1u) << "nothing new: c and a have thumbnails, d is not referenced";
}
} // namespace
