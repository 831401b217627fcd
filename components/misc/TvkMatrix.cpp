// Small dense matrices of double or int for the least-squares core, and their shape error.
#include "TvkMatrix.h"

#include <algorithm>
#include <cmath>

namespace
{
// TvkMatrixException keeps only the pointer it is given, so a message needs static storage, as
// these literals have.
const char* const kSizeMismatch = "Size mismatch";
const char* const kNotAVector = "Not a vector";

template <class T>
T Apply(T a, T b, int op)
{
    switch (op)
    {
    case TvkMatrix<T>::Add:
        return a + b;
    case TvkMatrix<T>::Subtract:
        return a - b;
    case TvkMatrix<T>::Multiply:
        return a * b;
    case TvkMatrix<T>::Divide:
        return a / b;
    default:
        // Only Power gets here, since ElementWise filters out other values. For int the power is
        // computed in double and truncated, so 2 to the power -1 gives 0.
        return static_cast<T>(std::pow(a, b));
    }
}

template <class T>
bool IsNaN(T value)
{
    // NaN is the only value that differs from itself; for int this is false throughout.
    return value != value;
}
} // namespace

template <class T>
TvkMatrix<T>::TvkMatrix(int columns, int rows)
{
    Resize(columns, rows);
}

template <class T>
TvkMatrix<T>::TvkMatrix(const TvkMatrix& other)
{
    Copy(other);
}

template <class T>
TvkMatrix<T>& TvkMatrix<T>::operator=(const TvkMatrix& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

template <class T>
TvkMatrix<T>::~TvkMatrix()
{
    delete[] m_Data;
}

template <class T>
void TvkMatrix<T>::Resize(int columns, int rows)
{
    const int count = std::max(columns, 0) * std::max(rows, 0);
    // Only the count is compared: going from 2 x 3 to 3 x 2 keeps the six elements in storage
    // order, and they are merely read with another row width.
    if (count != GetCount())
    {
        delete[] m_Data;
        m_Data = count > 0 ? new T[count]() : nullptr;
    }
    m_Columns = std::max(columns, 0);
    m_Rows = std::max(rows, 0);
}

template <class T>
void TvkMatrix<T>::Copy(const TvkMatrix& other)
{
    if (this == &other)
        return;
    Resize(other.m_Columns, other.m_Rows);
    std::copy(other.m_Data, other.m_Data + GetCount(), m_Data);
}

template <class T>
void TvkMatrix<T>::ElementWise(const TvkMatrix& other, TvkMatrix& result, int op) const
{
    if (m_Rows != other.m_Rows || m_Columns != other.m_Columns)
        throw TvkMatrixException(kSizeMismatch);
    // The shapes are equal here, so when result is this matrix or other the storage stays, and
    // each element is read before it is overwritten.
    result.Resize(m_Columns, m_Rows);
    if (op < Add || op > Power)
        return;
    for (int i = 0; i < GetCount(); ++i)
        result.m_Data[i] = Apply(m_Data[i], other.m_Data[i], op);
}

template <class T>
void TvkMatrix<T>::AddScalar(T s, TvkMatrix& result) const
{
    result.Resize(m_Columns, m_Rows);
    for (int i = 0; i < GetCount(); ++i)
        result.m_Data[i] = m_Data[i] + s;
}

template <class T>
void TvkMatrix<T>::MulScalar(T s, TvkMatrix& result) const
{
    result.Resize(m_Columns, m_Rows);
    for (int i = 0; i < GetCount(); ++i)
        result.m_Data[i] = m_Data[i] * s;
}

template <class T>
T TvkMatrix<T>::Max() const
{
    return GetCount() == 0 ? T(0) : *std::max_element(m_Data, m_Data + GetCount());
}

template <class T>
T TvkMatrix<T>::Min() const
{
    return GetCount() == 0 ? T(0) : *std::min_element(m_Data, m_Data + GetCount());
}

template <class T>
void TvkMatrix<T>::GetDiagonal(TvkMatrix& result) const
{
    const int n = std::min(m_Rows, m_Columns);
    // Read before resizing: result may be this matrix.
    TvkMatrix diagonal(n, 1);
    for (int i = 0; i < n; ++i)
        diagonal.m_Data[i] = (*this)[i][i];
    result.Copy(diagonal);
}

template <class T>
void TvkMatrix<T>::SetDiagonal(const TvkMatrix& vector)
{
    if (!vector.IsVector())
        throw TvkMatrixException(kNotAVector);
    // Diagonal elements past the end of a shorter vector keep their values.
    const int n = std::min(vector.GetLength(), std::min(m_Rows, m_Columns));
    for (int i = 0; i < n; ++i)
        (*this)[i][i] = vector.m_Data[i];
}

template <class T>
T TvkMatrix<T>::Dot(const TvkMatrix& other) const
{
    if (!IsVector() || !other.IsVector())
        throw TvkMatrixException(kNotAVector);
    // Only lengths are compared. A row and a column vector can be combined because both lie
    // contiguously in storage.
    if (GetLength() != other.GetLength())
        throw TvkMatrixException(kSizeMismatch);
    T sum = 0;
    for (int i = 0; i < GetLength(); ++i)
        sum += m_Data[i] * other.m_Data[i];
    return sum;
}

template <class T>
void TvkMatrix<T>::SelectColumns(const TvkMatrix<int>& map, TvkMatrix& result) const
{
    if (!map.IsVector())
        throw TvkMatrixException(kNotAVector);
    // New storage is zeroed, so skipped columns stay zero, and result may be this matrix. With
    // three columns, map {2, -1, 0} gives column 2, zeros, column 0.
    TvkMatrix selected(map.GetLength(), m_Rows);
    for (int i = 0; i < map.GetLength(); ++i)
    {
        const int column = map.GetData()[i];
        if (column < 0 || column >= m_Columns)
            continue;
        for (int row = 0; row < m_Rows; ++row)
            selected[row][i] = (*this)[row][column];
    }
    result.Copy(selected);
}

template <class T>
void TvkMatrix<T>::Cholesky(TvkMatrix& result) const
{
    if (m_Rows != m_Columns)
        throw TvkMatrixException(kSizeMismatch);
    const int n = m_Rows;
    // Only the diagonal and the elements below it are read, so the matrix is taken to be
    // symmetric. Rows are filled from the top because each one needs the finished rows above it.
    // For {4, 2; 2, 5}, l becomes {2, 0; 1, 2}.
    TvkMatrix l(n, n);
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < i; ++j)
        {
            T sum = (*this)[i][j];
            for (int k = 0; k < j; ++k)
                sum -= l[i][k] * l[j][k];
            l[i][j] = sum / l[j][j];
        }
        T sum = (*this)[i][i];
        for (int k = 0; k < i; ++k)
            sum -= l[i][k] * l[i][k];
        // With double, a negative sum makes this NaN, which spreads to later rows instead of
        // throwing; SolveCholesky detects it there.
        l[i][i] = static_cast<T>(std::sqrt(sum));
    }
    result.Copy(l);
}

template <class T>
bool TvkMatrix<T>::SolveCholesky(const TvkMatrix& b, TvkMatrix& x) const
{
    if (m_Rows != m_Columns || b.m_Rows != 1 || b.m_Columns != m_Rows)
        throw TvkMatrixException(kSizeMismatch);
    const int n = m_Rows;
    TvkMatrix l;
    Cholesky(l);
    TvkMatrix y(n, 1);
    // Forward substitution solves L y = b from the top. With the factor {2, 0; 1, 2} and b = {8,
    // 12}, y is {4, (12 - 1 * 4) / 2} = {4, 4}. A failure in this loop leaves x untouched.
    for (int i = 0; i < n; ++i)
    {
        T sum = b.m_Data[i];
        for (int k = 0; k < i; ++k)
            sum -= l[i][k] * y.m_Data[k];
        if (l[i][i] == 0)
            return false;
        y.m_Data[i] = sum / l[i][i];
        if (IsNaN(y.m_Data[i]))
            return false;
    }
    // b is no longer needed from here on, so x may be the same object as b.
    x.Resize(n, 1);
    // Back substitution solves L-transposed x = y from the bottom, hence the swapped indices in
    // l[k][i]. The example ends with x = {1, 2}. Zero diagonals were ruled out above; a false
    // return here leaves x partly filled.
    for (int i = n - 1; i >= 0; --i)
    {
        T sum = y.m_Data[i];
        for (int k = i + 1; k < n; ++k)
            sum -= l[k][i] * x.m_Data[k];
        x.m_Data[i] = sum / l[i][i];
        if (IsNaN(x.m_Data[i]))
            return false;
    }
    return true;
}

// The member bodies exist only in this file and the header declares these instantiations extern,
// so another element type needs a line in both places.
template class TvkMatrix<double>;
template class TvkMatrix<int>;
