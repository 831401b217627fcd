// The n x n counter matrices over a project's images.
#include "TorxCountMatrix.h"

#include "TbqSystemUtilities.h"

#include <new>

void AllocateCountMatrix(std::vector<int>& matrix, size_t n)
{
    const size_t limit = static_cast<size_t>(GetTotalPhysicalMemory() / sizeof(int));
    // n * n is compared without being formed, so it cannot wrap.
    if (n != 0 && n > limit / n)
        throw std::bad_alloc();
    matrix.assign(n * n, 0);
}
