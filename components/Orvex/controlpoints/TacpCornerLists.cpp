// Thinning of corner lists: corners alike to another of the same image.
#include "TacpCornerLists.h"

#include "TvkRowBandWorkers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{
// Components taken for the partial sum: spread over the pattern, whose neighbouring samples
// tend to agree.
constexpr std::size_t kLeadComponents = 16;
constexpr std::size_t kLeadStride = kDescriptorLength / kLeadComponents;
constexpr std::size_t kBlock = 256;
// Alike partners remembered per corner before the greedy pass. Most corners have none; one whose
// remembered partners all went to earlier corners compares on from the last of them, so that
// the memory stays linear even where every pair is alike.
constexpr std::size_t kAlikeKept = 4;
// Blocks of corners per thread: a few, so that a thread slowed by other passes does not end last
// with a whole share.
constexpr int kBlocksPerThread = 4;

// sums[b] = the sum of floor(d² / 1024) over the lead components of corners i and start + b.
// The difference of two int16 taken modulo 2^32 squares to the exact d², which stays below 2^32;
// 16 of its 1024ths stay far below it too.
void SumLeadComponents(const std::int16_t* lead, std::size_t count, std::size_t i, std::size_t start,
                       std::size_t length, std::uint32_t* sums)
{
    std::fill(sums, sums + length, 0u);
    for (std::size_t k = 0; k < kLeadComponents; ++k)
    {
        const std::int16_t* component = lead + k * count;
        const auto own = static_cast<std::uint32_t>(component[i]);
        for (std::size_t b = 0; b < length; ++b)
        {
            const std::uint32_t d = own - static_cast<std::uint32_t>(component[start + b]);
            sums[b] += d * d >> 10;
        }
    }
}

// Whether the sum over the components of floor(d² / 1024) stays below limit; stops early.
bool AreAlike(const TacpCorner& a, const TacpCorner& b, std::int64_t limit)
{
    std::int64_t sum = 0;
    for (int i = 0; i < kDescriptorLength; ++i)
    {
        const std::int64_t d = static_cast<std::int64_t>(a.descriptor[i]) - b.descriptor[i];
        sum += d * d / 1024;
        if (sum >= limit)
            return false;
    }
    return true;
}

// The alike test of the corners of one list: the full sum after a partial sum over a few
// components, laid out side by side, has refused most pairs.
class AlikeSearch
{
public:
    struct Found
    {
        std::size_t count; // partners written
        std::size_t next;  // the first corner not compared
    };

    AlikeSearch(const TacpCornerList& corners, float distance);
    // Writes to partners, ascending, up to wanted corners j >= from that are alike to corner i
    // and not taken. Only reads, so that threads may search at once.
    Found FindAlikeAfter(std::size_t i, std::size_t from, const std::vector<char>& taken, std::size_t wanted,
                         std::size_t* partners) const;

private:
    const TacpCornerList& m_Corners;
    std::int64_t m_Limit = 0;
    std::uint32_t m_LeadLimit = 0;
    std::vector<std::int16_t> m_Lead;
};

AlikeSearch::AlikeSearch(const TacpCornerList& corners, float distance)
    : m_Corners(corners), m_Lead(kLeadComponents * corners.size())
{
    const double squared = static_cast<double>(distance) * distance * 1073676289.0 / 1024;
    const double rounded = std::trunc(static_cast<double>(static_cast<float>(squared)) + 0.5);
    // Above 80 x 2^32 / 1024 every pair is alike already; NaN makes none alike.
    m_Limit = rounded > 0 ? static_cast<std::int64_t>(std::min(rounded, 1e12)) : 0;
    m_LeadLimit = static_cast<std::uint32_t>(std::min<std::int64_t>(m_Limit, UINT32_MAX));
    // The sum of AreAlike only grows, so a pair whose sum over some of the components already
    // reaches the limit is not alike. Those components, copied side by side, let most pairs be
    // refused in a few vector instructions without touching the corners.
    const std::size_t count = corners.size();
    for (std::size_t j = 0; j < count; ++j)
        for (std::size_t k = 0; k < kLeadComponents; ++k)
            m_Lead[k * count + j] = corners[j]->descriptor[k * kLeadStride];
}

AlikeSearch::Found AlikeSearch::FindAlikeAfter(std::size_t i, std::size_t from, const std::vector<char>& taken,
                                               std::size_t wanted, std::size_t* partners) const
{
    const std::size_t count = m_Corners.size();
    std::uint32_t leadSums[kBlock];
    std::size_t found = 0;
    for (std::size_t start = from; start < count; start += kBlock)
    {
        const std::size_t length = std::min(kBlock, count - start);
        SumLeadComponents(m_Lead.data(), count, i, start, length, leadSums);
        for (std::size_t b = 0; b < length; ++b)
        {
            const std::size_t j = start + b;
            if (taken[j] || leadSums[b] >= m_LeadLimit || !AreAlike(*m_Corners[i], *m_Corners[j], m_Limit))
                continue;
            partners[found++] = j;
            if (found == wanted)
                return {found, j + 1};
        }
    }
    return {found, count};
}

// The first alike partners after one corner, found before any corner is taken.
struct EarlyAlike
{
    std::array<std::size_t, kAlikeKept> partners{};
    std::size_t count = 0;
    // Where comparing goes on once every remembered partner is taken: the list's end when all
    // partners are remembered.
    std::size_t next = 0;
};

// Bounds of at most blocks blocks of corners, each comparing about as many pairs: corner i
// compares with the count - i - 1 after it, and sets up once. Block b closes where done reaches
// b / blocks of the total, rounded up; the share is taken apart in quotient and remainder, and
// blocks kept to at most count, so that no product overflows whatever the count of threads.
std::vector<std::size_t> TriangularBlockBounds(std::size_t count, std::size_t blocks)
{
    blocks = std::clamp<std::size_t>(blocks, 1, std::max<std::size_t>(count, 1));
    const std::uint64_t total = static_cast<std::uint64_t>(count) * (count + 1) / 2;
    const std::uint64_t quotient = total / blocks;
    const std::uint64_t remainder = total % blocks;
    std::vector<std::size_t> bounds{0};
    std::uint64_t done = 0;
    // The last corner always closes a block: only there does done reach total.
    for (std::size_t i = 0; i < count; ++i)
    {
        done += count - i;
        const std::uint64_t closing = bounds.size();
        if (done >= quotient * closing + (remainder * closing + blocks - 1) / blocks)
            bounds.push_back(i + 1);
    }
    return bounds;
}

// The first partner after corner i not yet taken, or the list's end: the remembered ones first,
// then, once all of them are taken, by comparing on.
std::size_t FirstFreeAlike(const AlikeSearch& search, std::size_t i, const EarlyAlike& early,
                           const std::vector<char>& taken)
{
    for (std::size_t k = 0; k < early.count; ++k)
        if (!taken[early.partners[k]])
            return early.partners[k];
    std::size_t partner = taken.size();
    search.FindAlikeAfter(i, early.next, taken, 1, &partner);
    return partner;
}
}

void RemoveSelfAmbiguousCorners(TacpCornerList& corners, float distance, int threads)
{
    const std::size_t count = corners.size();
    const AlikeSearch search(corners, distance);
    std::vector<char> taken(count, 0);
    // The comparisons are the cost and do not depend on the order, so the pairs are found on
    // every thread, blocks of corners at a time, before any is taken; the greedy choice in list
    // order then walks the few partners found.
    std::vector<EarlyAlike> early(count);
    const int workers = std::max(1, threads);
    const std::vector<std::size_t> bounds =
        TriangularBlockBounds(count, static_cast<std::size_t>(workers) * kBlocksPerThread);
    const std::function<void(int block)> searchBlock = [&](int block) {
        const auto b = static_cast<std::size_t>(block);
        for (std::size_t i = bounds[b]; i < bounds[b + 1]; ++i)
        {
            const AlikeSearch::Found found =
                search.FindAlikeAfter(i, i + 1, taken, kAlikeKept, early[i].partners.data());
            early[i].count = found.count;
            early[i].next = found.next;
        }
    };
    TvkRowBandWorkers::Shared().Run(static_cast<int>(bounds.size() - 1), workers - 1, searchBlock);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (taken[i])
            continue;
        const std::size_t partner = FirstFreeAlike(search, i, early[i], taken);
        if (partner == count)
            continue;
        taken[i] = 1;
        taken[partner] = 1;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!taken[i])
            corners[kept++] = std::move(corners[i]);
    corners.resize(kept);
}
