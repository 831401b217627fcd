// Speed of the foundation's hot helpers: rounding, number text and pointer copies.
#include "TbqNumberText.h"
#include "TbqSmartPointer.h"
#include "TvkRounding.h"

#include <benchmark/benchmark.h>

namespace
{
// Times four small helpers, one call per iteration, with no outside program to compare against.
// Each result goes to DoNotOptimize, so the compiler cannot drop the call as unused.
void BM_RoundToIntFloat(benchmark::State& state)
{
    float value = -1000.25f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RoundToInt(value));
        value += 0.37f;
    }
}
BENCHMARK(BM_RoundToIntFloat);

void BM_DoubleToString(benchmark::State& state)
{
    // The value grows a little each pass, so the conversion does not see one constant number.
    double value = 0.1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(DoubleToString(value));
        value *= 1.0001;
    }
}
BENCHMARK(BM_DoubleToString);

void BM_StringToDouble(benchmark::State& state)
{
    const wxString text = "1234.5678901234";
    for (auto _ : state)
        benchmark::DoNotOptimize(StringToDouble(text));
}
BENCHMARK(BM_StringToDouble);

void BM_SmartPointerCopy(benchmark::State& state)
{
    TbqSmartPointer<int> pointer(new int(5));
    for (auto _ : state)
    {
        // The copy dies at the end of each pass, so the figure covers both making and destroying
        // it.
        TbqSmartPointer<int> copy(pointer);
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(BM_SmartPointerCopy);
}
