// The row bands of a pass on the parked workers.
#include "TvkRowBands.h"

#include "TvkRowBandWorkers.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace
{
constexpr int kBandsPerWorker = 4;

// The layers of a stitch blend on several threads at once, each pass on the shared workers,
// and the rows a slab maps cannot be paged out: the slabs of all passes together stay within
// one worker's bytes per processor. A pass running alone gets all it asks for, and every pass
// at least one worker's bytes, so a pass never waits for another.
class SlabAllowance
{
public:
    static SlabAllowance& Process()
    {
        // Never destroyed, like the shared workers whose passes hold it.
        static SlabAllowance* const allowance = new SlabAllowance;
        return *allowance;
    }

    std::int64_t Take(std::int64_t wanted)
    {
        const std::scoped_lock lock(m_Lock);
        const std::int64_t granted =
            m_InUse == 0 ? wanted : std::max(std::min(wanted, m_Total - m_InUse), std::min(wanted, kRowBandWorkerBytes));
        m_InUse += granted;
        return granted;
    }

    void Give(std::int64_t bytes)
    {
        const std::scoped_lock lock(m_Lock);
        m_InUse -= bytes;
    }

private:
    std::mutex m_Lock;
    std::int64_t m_InUse = 0; // m_Lock
    const std::int64_t m_Total = kRowBandWorkerBytes * std::max(1u, std::thread::hardware_concurrency());
};

// The bytes a pass's slabs may map, held for the whole pass.
class SlabBytes
{
public:
    explicit SlabBytes(std::int64_t wanted) : m_Bytes(SlabAllowance::Process().Take(wanted)) {}
    ~SlabBytes() { SlabAllowance::Process().Give(m_Bytes); }
    SlabBytes(const SlabBytes&) = delete;
    SlabBytes& operator=(const SlabBytes&) = delete;

    std::int64_t Get() const { return m_Bytes; }

private:
    const std::int64_t m_Bytes;
};
}

int RowBandSteps(int count, int workers)
{
    return std::max(count / (kBandsPerWorker * std::max(workers, 1)), 1);
}

void RunRowBands(int count, int bandSteps, std::int64_t stepBytes, int threads,
                 const std::function<void(int first, int end)>& prepare,
                 const std::function<void(int first, int end)>& band)
{
    bandSteps = std::max(bandSteps, 1);
    const int workers = std::max(threads, 1);
    // Whole bands, as many as the bytes allow; one slab for a level of ordinary size, so the
    // workers wake once per pass and share its bands as they finish them.
    const SlabBytes slabBytes(kRowBandWorkerBytes * workers);
    const std::int64_t fitting = slabBytes.Get() / std::max<std::int64_t>(stepBytes, 1);
    // Rows so wide that a slab holds fewer bands than workers are cut into bands of a worker's
    // share of the slab: each band repeats the few lead-in steps of its filters, far less than
    // the workers a slab of two or three bands leaves waiting. The share is that of the workers
    // whose bytes the pass holds: while other passes keep the processors busy, bands cut for all
    // the workers asked for would only repeat their lead-in steps.
    const std::int64_t heldWorkers = std::clamp<std::int64_t>(slabBytes.Get() / kRowBandWorkerBytes, 1, workers);
    if (fitting < count)
        bandSteps = static_cast<int>(std::clamp<std::int64_t>(fitting / heldWorkers, 1, bandSteps));
    const int slabSteps = fitting >= count
                              ? std::max(count, 1)
                              : static_cast<int>(std::max<std::int64_t>(fitting / bandSteps, 1)) * bandSteps;
    int slabFirst = 0;
    const std::function<void(int job)> job = [&](int index) {
        const int first = slabFirst + index * bandSteps;
        band(first, std::min({first + bandSteps, slabFirst + slabSteps, count}));
    };
    for (; slabFirst < count; slabFirst += slabSteps)
    {
        const int slabEnd = std::min(slabFirst + slabSteps, count);
        prepare(slabFirst, slabEnd);
        const int bands = (slabEnd - slabFirst + bandSteps - 1) / bandSteps;
        if (workers == 1 || bands == 1)
        {
            band(slabFirst, slabEnd);
            continue;
        }
        // The calling thread takes bands too.
        TvkRowBandWorkers::Shared().Run(bands, std::min(workers, bands) - 1, job);
    }
}
