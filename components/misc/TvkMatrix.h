// Small dense matrices of double or int for the least-squares core, and their shape error.
#pragma once

#include <exception>

// A caller passed matrices of the wrong shape or an index outside them.
class TvkMatrixException : public std::exception
{
public:
    explicit TvkMatrixException(const char* message) : m_Message(message) {}
    // The message itself, so that a handler of std::exception still sees the cause.
    const char* what() const noexcept override { return m_Message; }
    const char* GetMessage() const { return m_Message; }

private:
    const char* m_Message;
};

// Row-major rows x columns elements, zero when first allocated. A vector has one row
// or one column; its length is the other dimension.
template <class T>
class TvkMatrix
{
public:
    enum Operation
    {
        Add = 0,
        Subtract = 1,
        Multiply = 2,
        Divide = 3,
        Power = 4,
    };

    TvkMatrix() = default;
    TvkMatrix(int columns, int rows);
    TvkMatrix(const TvkMatrix& other);
    TvkMatrix& operator=(const TvkMatrix& other);
    virtual ~TvkMatrix();

    int GetRows() const { return m_Rows; }
    int GetColumns() const { return m_Columns; }
    int GetCount() const { return m_Rows * m_Columns; }
    bool IsVector() const { return m_Rows == 1 || m_Columns == 1; }
    // The longer dimension of a vector.
    int GetLength() const { return m_Rows == 1 ? m_Columns : m_Rows; }
    T* GetData() { return m_Data; }
    const T* GetData() const { return m_Data; }
    T* operator[](int row) { return m_Data + row * m_Columns; }
    const T* operator[](int row) const { return m_Data + row * m_Columns; }

    // Sets the shape; the storage is replaced (and zeroed) only when the element count
    // changes, otherwise the old elements stay.
    void Resize(int columns, int rows);
    void Copy(const TvkMatrix& other);
    // result = this op other element by element; an unknown op leaves result as resized.
    void ElementWise(const TvkMatrix& other, TvkMatrix& result, int op) const;
    void AddScalar(T s, TvkMatrix& result) const;
    void MulScalar(T s, TvkMatrix& result) const;
    // 0 for an empty matrix.
    T Max() const;
    T Min() const;
    // A row vector of the min(rows, columns) diagonal elements.
    void GetDiagonal(TvkMatrix& result) const;
    // Writes the vector into the diagonal as far as the shorter of the two reaches.
    void SetDiagonal(const TvkMatrix& vector);
    T Dot(const TvkMatrix& other) const;
    // result column i = column map[i], or zeros where map[i] is no column of this matrix.
    void SelectColumns(const TvkMatrix<int>& map, TvkMatrix& result) const;
    // The lower triangular L with this = L x L-transposed; no pivoting, so a matrix that is
    // not positive definite gives NaN or a zero diagonal.
    void Cholesky(TvkMatrix& result) const;
    // Solves this x = b for a row vector b; false when the factor has a zero diagonal
    // element or a substitution produces NaN.
    bool SolveCholesky(const TvkMatrix& b, TvkMatrix& x) const;

private:
    T* m_Data = nullptr;
    int m_Rows = 0;
    int m_Columns = 0;
};

extern template class TvkMatrix<double>;
extern template class TvkMatrix<int>;
