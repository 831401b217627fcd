// The photometric optimizer's model: residuals, parameter vector and one least-squares fit.
#include "TvkPhotometricOptimizer.h"

TvkPhotometricOptimizer::TvkPhotometricOptimizer(TorxProject* project, TorxSourceBitmapQuery* bitmaps)
    : m_Project(project), m_Bitmaps(bitmaps)
{
}

TvkPhotometricOptimizer::~TvkPhotometricOptimizer() = default;
