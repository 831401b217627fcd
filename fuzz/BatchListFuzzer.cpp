// Drives the batch list reader with arbitrary bytes; whatever it accepts must survive being
// written again and read back unchanged.
#include "TorxBatchList.h"
#include "TvkException.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool SameJobs(const TorxBatchJobs& a, const TorxBatchJobs& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i]->fileName != b[i]->fileName || a[i]->state != b[i]->state ||
            a[i]->deleteWhenDone != b[i]->deleteWhenDone)
            return false;
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TorxBatchJobs jobs;
    try
    {
        jobs = ParseBatchList(std::string(reinterpret_cast<const char*>(data), size), "fuzz.orxbatch");
    }
    catch (const TvkException&)
    {
        return 0;
    }
    TorxBatchQueue queue;
    ReplaceJobs(queue, jobs);
    std::string written;
    try
    {
        written = FormatBatchList(queue, "fuzz.orxbatch");
    }
    catch (const TvkException&)
    {
        return 0;  // a name XML 1.0 cannot hold is refused, not written
    }
    try
    {
        if (!SameJobs(ParseBatchList(written, "fuzz.orxbatch"), jobs))
            std::abort();
    }
    catch (const TvkException&)
    {
        std::abort();  // the writer produced a file its own reader refuses
    }
    return 0;
}
