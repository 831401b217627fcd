// The n x n counter matrices over a project's images.
#pragma once

#include <cstddef>
#include <vector>

// Fills matrix with n x n zeros, row-major. A matrix larger than physical memory throws
// std::bad_alloc before anything is allocated.
void AllocateCountMatrix(std::vector<int>& matrix, size_t n);
