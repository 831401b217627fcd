// The pools the running program's collections make.
#include "TorxProjectBitmapCollection.h"

TvkpbcPoolMakers TorxProjectBitmapCollection::DefaultPools()
{
    TvkpbcPoolMakers makers;
    return makers;
}
