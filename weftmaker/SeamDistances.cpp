// Distances and winners of the seam masks.
#include "SeamDistances.h"

#include <algorithm>

namespace weft
{
namespace
{
std::uint16_t Step(std::uint32_t counter, bool opaque)
{
    // The sum is formed in 32 bits, so 65535 + 1 is cut back to 65535 and does not wrap to 0.
    return opaque ? static_cast<std::uint16_t>(std::min<std::uint32_t>(counter + 1, 65535)) : 0;
}

// Two walks in one direction without resetting the counter: the row's ends meet.
void RingWalk(std::uint16_t* distance, const std::vector<bool>& opaque, std::size_t rowStart, int width, int direction)
{
    // The start must not understate a distance. If the first transparent pixel is at column t,
    // column i before it is i + width - t steps from it around the ring, and the walk arrives
    // there with i + width + 1, which the second pass then lowers.
    std::uint32_t counter = static_cast<std::uint32_t>(std::min(width, 65535));
    // With width 5 and only column 3 transparent, the walk to the right gives column 4 a 1 and, in
    // the second pass, column 0 a 2.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < width; ++i)
        {
            const int x = direction > 0 ? i : width - 1 - i;
            counter = Step(counter, opaque[rowStart + x]);
            const std::uint16_t smaller = std::min<std::uint16_t>(static_cast<std::uint16_t>(counter), distance[x]);
            // Going on from the smaller value lets a short column distance spread along the row: a
            // 2 limits the next pixel to 3.
            counter = smaller;
            distance[x] = smaller;
        }
}
}

std::vector<std::uint16_t> LayerDistances(const std::vector<bool>& opaque, int width, int height)
{
    std::vector<std::uint16_t> distance(std::size_t(width) * height);
    for (int x = 0; x < width; ++x)
    {
        // Starting at 0 makes the row outside the image count as transparent, so an opaque pixel
        // in row 0 gets 1.
        std::uint16_t run = 0;
        for (int y = 0; y < height; ++y)
            distance[std::size_t(y) * width + x] = run = Step(run, opaque[std::size_t(y) * width + x]);
        run = 0;
        for (int y = height - 1; y >= 0; --y)
        {
            std::uint16_t& stored = distance[std::size_t(y) * width + x];
            run = Step(run, opaque[std::size_t(y) * width + x]);
            // Keeps the smaller of the two directions: an opaque column of three rows has 1, 2, 3
            // after the way down and 1, 2, 1 after the way up.
            if (stored < run)
                run = stored;
            else
                stored = run;
        }
    }
    for (int y = 0; y < height; ++y)
    {
        const std::size_t rowStart = std::size_t(y) * width;
        RingWalk(distance.data() + rowStart, opaque, rowStart, width, 1);
        RingWalk(distance.data() + rowStart, opaque, rowStart, width, -1);
    }
    return distance;
}

int WinningLayer(const std::uint16_t* distances, int n)
{
    // When all distances are 0 the answer is still layer 0, so the caller has to test the winner's
    // distance.
    int winner = 0;
    for (int j = 1; j < n; ++j)
        if (distances[j] > distances[winner])
            winner = j;
    return winner;
}
}
