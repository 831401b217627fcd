// Splitting one pass over the rows of a bitmap (a pyramid level, an image being written) into
// bands for several workers. The calling thread maps the rows of a slab of bands and hands the
// workers only row pointers (a bitmap handle belongs to one thread, and a write bracket to one
// handle), so the memory mapped at once stays a slab's rows however large the bitmap.
#pragma once

#include <cstdint>
#include <functional>

// What a slab maps at most per worker: with 8 workers still below the 100 MiB that a bitmap
// handle may always keep mapped. Passes running at once share one worker's bytes per processor.
constexpr std::int64_t kRowBandWorkerBytes = std::int64_t{12} << 20;

// Steps a band of a pass over count steps on workers: about four bands a worker, so that the
// workers finish close together.
int RowBandSteps(int count, int workers);

// Runs band(first, end) over steps [0, count) in bands of bandSteps steps, on up to threads
// workers (1 or less: the calling thread alone). Before each slab of bands, prepare(first, end)
// runs on the calling thread for the slab's steps; a slab maps at most kRowBandWorkerBytes a
// worker at stepBytes a step (less while other passes run: together they keep within
// kRowBandWorkerBytes a processor, each keeping at least kRowBandWorkerBytes), and never less
// than one band. Where a slab holds less than a band for each worker whose bytes it holds, its
// bands are that worker's share of it, down to one step. The first failure of a band is rethrown.
void RunRowBands(int count, int bandSteps, std::int64_t stepBytes, int threads,
                 const std::function<void(int first, int end)>& prepare,
                 const std::function<void(int first, int end)>& band);
