// Spreading the independent blocks of one image's work over the calling thread and helpers.
#pragma once

#include <functional>

// Calls work(block, worker) once for every block in [0, blockCount): the calling thread is
// worker 0, threads - 1 helper threads are workers 1 and up, and each takes the lowest block
// nobody has taken yet, so worker 0 sees its blocks in rising order. A worker's calls never
// overlap, so per-worker state indexed by worker needs no lock. Returns when every call has
// ended; the first failure stops the handing out and is rethrown then.
void ShareBlocks(int blockCount, int threads, const std::function<void(int block, int worker)>& work);
