// A bitmap pool whose jobs the test describes: it chooses open requests as the collection's
// own pool does, without its order, and files what the test's body makes of each job.
#pragma once

#include "BitmapCollectionInternals.h"
#include "TorxProjectBitmapCollection.h"

#include <functional>

// Runs a test's own function as the work of a collection's bitmap pool. Makers wraps that function
// in a pool maker for the collection; the pool then offers open requests one at a time, each with
// the stamp its slot wants, and passes the chosen job to the function. A request stays out of the
// choice while an equal job is running. The pool only refers to the collection, which must outlive
// it.
class FakeBitmapPool : public TvkThreadPool<TorxBitmapJob>
{
public:
    using Body = std::function<void(TorxProjectBitmapCollection&, const TorxBitmapJob&)>;

    FakeBitmapPool(TorxProjectBitmapCollection& collection, Body body) : m_Collection(collection), m_Body(std::move(body))
    {
    }
    ~FakeBitmapPool() override { StopThreads(); }

    static TvkpbcPoolMakers Makers(Body body)
    {
        TvkpbcPoolMakers makers;
        // The function is captured by value, so the maker can be called after Makers has returned,
        // and more than once.
        makers.bitmapPool = [body](TorxProjectBitmapCollection& collection) {
            return std::make_shared<FakeBitmapPool>(collection, body);
        };
        return makers;
    }

    void GetNextJob(TorxBitmapJob& job, bool* noMoreJobs) override
    {
        *noMoreJobs = true;
        std::vector<TorxBitmapJob> running;
        GetActiveJobs(running);
        TorxProjectBitmapCollection::Lock lock(m_Collection);
        for (const TvkpbcRequestKey& key : TvkpbcCollectionInternals(m_Collection).Requests())
        {
            // The stamp is part of the comparison, so a slot whose wanted stamp changed can be
            // taken again while the job for its old stamp still runs. The lock is held from
            // reading the requests to reading the slot, so both belong to the same state.
            const TorxBitmapJob candidate{key.type, key.image, key.collection, m_Collection.GetSlot(key)->wantedStamp};
            if (std::find(running.begin(), running.end(), candidate) != running.end())
                continue;
            job = candidate;
            *noMoreJobs = false;
            return;
        }
    }

    void DoJob(const TorxBitmapJob& job, TvkMultiLevelProgress*) override { m_Body(m_Collection, job); }

private:
    TorxProjectBitmapCollection& m_Collection;
    Body m_Body;
};
