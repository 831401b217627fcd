// The pools the running program's collections make.
#include "TorxBitmapCollectionThreadPool.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkpbcBlendThreadPool.h"
#include "TvkpbcSourceFileTimeStampThreadPool.h"

// Creates no pool itself: each maker does so when called, for the collection passed to it. Nothing
// is captured, so one set of makers can serve several collections.
TvkpbcPoolMakers TorxProjectBitmapCollection::DefaultPools()
{
    TvkpbcPoolMakers makers;
    makers.bitmapPool = [](TorxProjectBitmapCollection& collection) -> std::shared_ptr<TvkThreadPoolBase> {
        return std::make_shared<TorxBitmapCollectionThreadPool>(collection);
    };
    makers.blendPool = [](TorxProjectBitmapCollection& collection, int index) -> std::shared_ptr<TvkThreadPoolBase> {
        auto pool = std::make_shared<TvkpbcBlendThreadPool>(collection, index);
        pool->CreateThreads(1);
        return pool;
    };
    // The cast is not checked at run time. Whoever replaces blendPool with a maker of another pool
    // type must replace this one too.
    makers.restartBlendPool = [](TvkThreadPoolBase& pool) { static_cast<TvkpbcBlendThreadPool&>(pool).Restart(); };
    makers.timeStampPool = [](TorxProjectBitmapCollection& collection) {
        return std::make_shared<TvkpbcSourceFileTimeStampThreadPool>(collection, collection.GetFileClock());
    };
    return makers;
}
