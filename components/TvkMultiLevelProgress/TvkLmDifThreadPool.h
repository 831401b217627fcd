// The worker pool that evaluates the residuals of one Jacobian column in blocks.
#pragma once

#include "TvkMatrix.h"
#include "TvkThreadPool.h"

class TvkLmDif;

// A foreground pool: its workers exist only while Compute runs.
class TvkLmDifThreadPool : public TvkSequentialThreadPool
{
public:
    explicit TvkLmDifThreadPool(TvkLmDif* owner);

    // Fills f with the residuals at x, evaluated for the given parameter index; each job
    // fills one block. The owner's prepare function runs once, on the calling thread, first.
    void Compute(const TvkMatrix<double>& x, TvkMatrix<double>& f, int parameterIndex,
                 TvkMultiLevelProgress* progress);
    void DoJob(const int& job, TvkMultiLevelProgress* progress) override;

private:
    TvkLmDif* m_Owner;
    const TvkMatrix<double>* m_X = nullptr;
    TvkMatrix<double>* m_F = nullptr;
    int m_ParameterIndex = -1;
    int m_BlockCount = 0;
};
