// Jacobian columns stored sparse when mostly zero, and the column set that forms
// J-transposed J and J-transposed f from them.
#include "TvkSparseVector.h"

#include <algorithm>

namespace
{
// Above this share of exact zeros a column keeps only its non-zero values.
constexpr double kSparseZeroShare = 0.3;
} // namespace

// Until Set is called the vector is sparse with nothing stored, so it counts as zero in Dot and
// IsZero without any values being allocated.
TvkSparseVector::TvkSparseVector(int length) : m_Length(length) {}

// Chooses the storage form anew on each call, so a vector may switch between dense and sparse as
// the derivatives change.
void TvkSparseVector::Set(const double* values)
{
    const int zeros = static_cast<int>(std::count(values, values + m_Length, 0.0));
    // The share must exceed the limit: of 10 values, 3 zeros stay dense, while 4 zeros make it
    // sparse with 6 stored. A length of 0 skips the division and counts as dense.
    m_Dense = !(m_Length > 0 && static_cast<double>(zeros) / m_Length > kSparseZeroShare);
    if (m_Dense)
    {
        m_Stored = m_Length;
        m_Values.assign(values, values + m_Length);
        m_Indexes.clear();
        m_Indexes.shrink_to_fit();
        return;
    }
    // The count and the loop below use the same comparison with 0, under which -0.0 is a zero and
    // NaN is not, so exactly m_Stored slots are filled.
    m_Stored = m_Length - zeros;
    m_Values.resize(m_Stored);
    m_Indexes.resize(m_Stored);
    int n = 0;
    for (int i = 0; i < m_Length; ++i)
        if (values[i] != 0)
        {
            m_Values[n] = values[i];
            m_Indexes[n++] = i;
        }
}

bool TvkSparseVector::IsZero() const
{
    // A non-empty column of zeros was stored sparse with no values, and all_of over an empty range
    // is true.
    return std::all_of(m_Values.begin(), m_Values.begin() + m_Stored, [](double v) { return v == 0; });
}

// Picks the cheapest loop for the two storage forms. Both vectors must have the same length; this
// is not checked here but by the set's ProductMatrix.
double TvkSparseVector::Dot(const TvkSparseVector& other) const
{
    if (m_Dense && other.m_Dense)
    {
        double sum = 0;
        for (int i = 0; i < m_Length; ++i)
            sum += m_Values[i] * other.m_Values[i];
        return sum;
    }
    if (other.m_Dense)
        return DotWithDense(other);
    if (m_Dense)
        return other.DotWithDense(*this);
    return DotSparse(other);
}

// This vector must be the sparse one: its indexes pick the matching positions of the dense one,
// and positions it does not store would add 0.
double TvkSparseVector::DotWithDense(const TvkSparseVector& dense) const
{
    double sum = 0;
    for (int k = 0; k < m_Stored; ++k)
        sum += m_Values[k] * dense.m_Values[m_Indexes[k]];
    return sum;
}

// Merges two ascending index lists, advancing the one that is behind. Indexes 0, 3, 5 against 3,
// 4, 5 meet at 3 and 5, so only two products are summed.
double TvkSparseVector::DotSparse(const TvkSparseVector& other) const
{
    double sum = 0;
    int a = 0, b = 0;
    while (a < m_Stored && b < other.m_Stored)
    {
        if (m_Indexes[a] < other.m_Indexes[b])
            ++a;
        else if (m_Indexes[a] > other.m_Indexes[b])
            ++b;
        else
            sum += m_Values[a++] * other.m_Values[b++];
    }
    return sum;
}

void TvkSparseVectorSet::SetSize(int length, int count)
{
    // With unchanged dimensions the vectors keep their former values; they are not reset to zero.
    if (length == m_Length && count == GetCount())
        return;
    m_Length = length;
    m_Vectors.clear();
    for (int i = 0; i < count; ++i)
        m_Vectors.push_back(std::make_unique<TvkSparseVector>(length));
}

void TvkSparseVectorSet::SetVector(int index, const TvkMatrix<double>& column)
{
    if (index < 0 || index >= GetCount() || column.GetCount() == 0)
        throw TvkMatrixException("Index out of range");
    if (!column.IsVector() || column.GetLength() != m_Length)
        throw TvkMatrixException("Size mismatch");
    m_Vectors[index]->Set(column.GetData());
}

void TvkSparseVectorSet::ProductMatrix(const TvkSparseVectorSet& other, TvkMatrix<double>& result, int firstColumn,
                                       int firstRow, int columnEnd, int rowEnd) const
{
    if (m_Length != other.m_Length)
        throw TvkMatrixException("Size mismatch");
    result.Resize(GetCount(), other.GetCount());
    // The ends are clamped to the set sizes, so a caller may pass larger ones; cells outside the
    // requested window are not written here.
    const int rows = std::min(rowEnd, other.GetCount());
    const int columns = std::min(columnEnd, GetCount());
    for (int i = std::max(firstRow, 0); i < rows; ++i)
        for (int j = std::max(firstColumn, 0); j < columns; ++j)
            result[i][j] = m_Vectors[j]->Dot(*other.m_Vectors[i]);
}

// Treats each row of m as a residual-long vector and multiplies it with the columns, visiting just
// the stored entries of a sparse one.
void TvkSparseVectorSet::MultiplyDense(const TvkMatrix<double>& m, TvkMatrix<double>& result, int firstColumn,
                                       int firstRow, int columnEnd, int rowEnd) const
{
    if (m.GetColumns() != m_Length)
        throw TvkMatrixException("Size mismatch");
    result.Resize(GetCount(), m.GetRows());
    const int rows = std::min(rowEnd, m.GetRows());
    const int columns = std::min(columnEnd, GetCount());
    for (int a = std::max(firstRow, 0); a < rows; ++a)
    {
        const double* row = m[a];
        for (int i = std::max(firstColumn, 0); i < columns; ++i)
        {
            const TvkSparseVector& v = *m_Vectors[i];
            const double* values = v.GetValues();
            double sum = 0;
            if (v.IsDense())
                for (int j = 0; j < m_Length; ++j)
                    sum += row[j] * values[j];
            else
                for (int k = 0; k < v.GetStored(); ++k)
                    sum += row[v.GetIndexes()[k]] * values[k];
            result[a][i] = sum;
        }
    }
}

// Compacts the set in place, keeping the order. With four vectors of which the second is zero, map
// becomes 0, -1, 1, 2 and three vectors remain.
void TvkSparseVectorSet::RemoveZeroVectors(TvkMatrix<int>& map)
{
    map.Resize(GetCount(), 1);
    int kept = 0;
    for (int i = 0; i < GetCount(); ++i)
    {
        if (m_Vectors[i]->IsZero())
        {
            map.GetData()[i] = -1;
            continue;
        }
        map.GetData()[i] = kept;
        // kept never exceeds i, so the slot written to belongs to a deleted vector or to one
        // already moved down. The slots left over at the end are cut off by the resize.
        if (kept != i)
            m_Vectors[kept] = std::move(m_Vectors[i]);
        ++kept;
    }
    m_Vectors.resize(kept);
}
