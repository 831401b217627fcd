// The worker pool that evaluates the residuals of one Jacobian column in blocks.
#include "TvkLmDifThreadPool.h"

#include "TvkException.h"
#include "TvkLmDif.h"

#include <algorithm>

TvkLmDifThreadPool::TvkLmDifThreadPool(TvkLmDif* owner) : m_Owner(owner) {}

void TvkLmDifThreadPool::Compute(const TvkMatrix<double>& x, TvkMatrix<double>& f, int parameterIndex,
                                 TvkMultiLevelProgress* progress)
{
    TVK_ASSERT(m_Owner->residualFunction != nullptr);
    SetThreadCount(m_Owner->threadCount);
    const int threads = ResolveThreadCount(m_Owner->threadCount);
    const int residualCount = f.GetCount();
    // Small problems get two blocks per worker, large ones four, to even out their costs.
    m_BlockCount = std::min(residualCount, threads * (residualCount <= 1000 ? 2 : 4));
    SetJobCount(m_BlockCount);
    m_X = &x;
    m_F = &f;
    m_ParameterIndex = parameterIndex;
    if (m_Owner->prepareFunction)
        m_Owner->prepareFunction(m_Owner->userData, m_Owner, x.GetData(), parameterIndex);
    Run(progress);
}

void TvkLmDifThreadPool::DoJob(const int& job, TvkMultiLevelProgress* progress)
{
    m_Owner->residualFunction(m_Owner->userData, m_Owner, m_X->GetData(), m_F->GetData(), m_ParameterIndex,
                              progress, job, m_BlockCount);
}
