// Jacobian columns stored sparse when mostly zero, and the column set that forms
// J-transposed J and J-transposed f from them.
#pragma once

#include "TvkMatrix.h"

#include <memory>
#include <vector>

// The derivative of all residuals with respect to one parameter.
class TvkSparseVector
{
public:
    explicit TvkSparseVector(int length);

    // Takes length values; more than 30% exact zeros make the vector sparse.
    void Set(const double* values);
    double Dot(const TvkSparseVector& other) const;

    int GetLength() const { return m_Length; }
    bool IsDense() const { return m_Dense; }
    int GetStored() const { return m_Stored; }
    const double* GetValues() const { return m_Values.data(); }
    // Residual index of each stored value (sparse form only), ascending.
    const int* GetIndexes() const { return m_Indexes.data(); }
    // True when every value is 0 (also for a vector that was never set).
    bool IsZero() const;

private:
    double DotWithDense(const TvkSparseVector& dense) const;
    double DotSparse(const TvkSparseVector& other) const;

    int m_Length;
    bool m_Dense = false;
    int m_Stored = 0;
    std::vector<double> m_Values;
    std::vector<int> m_Indexes;
};

// The Jacobian column by column; every vector has the same length.
class TvkSparseVectorSet
{
public:
    // When either differs, all vectors are replaced by count empty (zero) vectors.
    void SetSize(int length, int count);
    int GetLength() const { return m_Length; }
    int GetCount() const { return static_cast<int>(m_Vectors.size()); }
    const TvkSparseVector& operator[](int index) const { return *m_Vectors[index]; }
    // Stores the column (a vector of the set's length) as vector index.
    void SetVector(int index, const TvkMatrix<double>& column);

    // result[i][j] = this[j] . other[i] for i in [firstRow, min(rowEnd, other count)) and
    // j in [firstColumn, min(columnEnd, count)); result is count x other count.
    void ProductMatrix(const TvkSparseVectorSet& other, TvkMatrix<double>& result, int firstColumn, int firstRow,
                       int columnEnd, int rowEnd) const;
    // result[a][i] = sum over j of m[a][j] x vector i [j], over ranges clamped as above;
    // result is count x m rows.
    void MultiplyDense(const TvkMatrix<double>& m, TvkMatrix<double>& result, int firstColumn, int firstRow,
                       int columnEnd, int rowEnd) const;
    // Deletes the all-zero vectors; map[old index] = new index, or -1 for a deleted one.
    void RemoveZeroVectors(TvkMatrix<int>& map);

private:
    int m_Length = 0;
    std::vector<std::unique_ptr<TvkSparseVector>> m_Vectors;
};
