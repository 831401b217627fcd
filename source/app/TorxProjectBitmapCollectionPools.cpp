// The pools the running program's collections make.
#include "TorxProjectBitmapCollection.h"
#include "TvkpbcSourceFileTimeStampThreadPool.h"

// Supplies a maker that, when called, builds a shared time-stamp pool for the given collection,
// using that collection's file clock.
TvkpbcPoolMakers TorxProjectBitmapCollection::DefaultPools()
{
    TvkpbcPoolMakers makers;
    makers.timeStampPool = [](TorxProjectBitmapCollection& collection) {
        return std::make_shared<TvkpbcSourceFileTimeStampThreadPool>(collection, collection.GetFileClock());
    };
    return makers;
}
