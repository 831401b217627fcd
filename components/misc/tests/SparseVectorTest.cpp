// Sparse Jacobian columns: the dense/sparse choice, the products of a column set
// compared bit for bit with a plain dense loop, and removal of zero columns.
#include "TvkSparseVector.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
using Matrix = TvkMatrix<double>;
using Columns = std::vector<std::vector<double>>;

// TvkMatrix takes the number of columns first and the rows second, so this is one row that holds
// the values contiguously.
Matrix RowVector(const std::vector<double>& values)
{
    Matrix m(static_cast<int>(values.size()), 1);
    std::copy(values.begin(), values.end(), m.GetData());
    return m;
}

// SetSize takes the vector length and then the count, and has to come first, since SetVector
// refuses an index outside the count. Each column is handed over as a one-row matrix.
void Fill(TvkSparseVectorSet& set, const Columns& columns, int length)
{
    set.SetSize(length, static_cast<int>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i)
        set.SetVector(static_cast<int>(i), RowVector(columns[i]));
}

TEST(SparseVector, DenseOrSparse)
{
    // A vector turns sparse when its share of zeros is above 0.3: 2 of 10 stays dense, 4 of 10
    // does not. The dense form stores every value, zeros included; the sparse form stores the
    // non-zero values and their positions. Negative zero counts as zero, so the fourth case stores
    // nothing, and an empty vector counts as dense.
    const struct
    {
        std::vector<double> values;
        bool dense;
        std::vector<double> stored;
        std::vector<int> indexes;
    } cases[] = {
        {{1, 0, 2, 3, 4, 5, 0, 6, 7, 8}, true, {1, 0, 2, 3, 4, 5, 0, 6, 7, 8}, {}},
        // 3 / 10 is not above 0.3.
        {{0, 1, 2, 0, 3, 4, 5, 0, 6, 7}, true, {0, 1, 2, 0, 3, 4, 5, 0, 6, 7}, {}},
        {{0, 1, 2, 0, 3, 4, 0, 5, 0, 6}, false, {1, 2, 3, 4, 5, 6}, {1, 2, 4, 5, 7, 9}},
        {{0, -0.0, 0}, false, {}, {}},
        {{}, true, {}, {}},
    };
    for (const auto& c : cases)
    {
        TvkSparseVector v(static_cast<int>(c.values.size()));
        v.Set(c.values.data());
        EXPECT_EQ(v.IsDense(), c.dense) << c.values.size();
        ASSERT_EQ(v.GetStored(), static_cast<int>(c.stored.size()));
        EXPECT_EQ(std::vector<double>(v.GetValues(), v.GetValues() + v.GetStored()), c.stored);
        // Only the sparse form has positions to compare; GetIndexes is null for a dense vector, as
        // the next test checks.
        if (!c.dense)
        {
            EXPECT_EQ(std::vector<int>(v.GetIndexes(), v.GetIndexes() + v.GetStored()), c.indexes);
        }
    }
}

TEST(SparseVector, ChangesFormWhenSetAgain)
{
    TvkSparseVector v(4);
    EXPECT_TRUE(v.IsZero());
    const double sparse[] = {0, 0, 3, 0};
    const double dense[] = {1, 2, 3, 4};
    // Going sparse, dense and sparse again shows that nothing of the previous form survives: the
    // indexes disappear with the dense values, and the last Set stores a single value at position
    // 2.
    v.Set(sparse);
    EXPECT_FALSE(v.IsDense());
    EXPECT_FALSE(v.IsZero());
    v.Set(dense);
    EXPECT_TRUE(v.IsDense());
    EXPECT_EQ(v.GetStored(), 4);
    EXPECT_EQ(v.GetIndexes(), nullptr);
    v.Set(sparse);
    EXPECT_EQ(v.GetStored(), 1);
    EXPECT_EQ(v.GetIndexes()[0], 2);
}

// Random columns: a share of exact zeros drawn per column, so that dense and sparse
// columns, and columns of every fill, meet in the same products.
Columns RandomColumns(std::mt19937& generator, int count, int length)
{
    std::uniform_real_distribution<double> value(-2, 2), share(0, 1);
    Columns columns(count, std::vector<double>(length));
    for (auto& column : columns)
    {
        // A share near 0 gives a dense column and one near 1 an almost empty column, so the 0.3
        // limit is crossed in both directions within one set.
        const double zeros = share(generator);
        for (double& v : column)
            v = share(generator) < zeros ? 0.0 : value(generator);
    }
    return columns;
}

// Half open on both axes: the first column and row belong to the range, the ends do not.
struct Range
{
    int firstColumn, firstRow, columnEnd, rowEnd;
};

// An end of 1000 lies far beyond the 7 by 6 results, so the products must clip it. The second
// range covers columns 2 to 4 and rows 1 to 3, leaving a border on every side that must stay zero.
const Range kRanges[] = {{0, 0, 1000, 1000}, {2, 1, 5, 4}, {0, 3, 2, 1000}, {4, 0, 1000, 2}};

// Runs one product over every range and compares each element, bit for bit, with the
// plain dense loop inside the range and with zero outside it.
template <class Compute, class Reference>
void ExpectSameAsDenseLoop(int rows, int columns, Compute compute, Reference reference)
{
    for (const Range& r : kRanges)
    {
        // Starts empty for each range, so the product has to size the matrix itself, and no
        // element of an earlier range can pass for a computed one.
        Matrix result;
        compute(result, r);
        ASSERT_EQ(result.GetColumns(), columns);
        ASSERT_EQ(result.GetRows(), rows);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j)
            {
                // The first index is the row and the second the column. The comparison has no
                // tolerance, so a kernel that adds its terms in another order may round
                // differently and fail.
                const bool inside = i >= r.firstRow && i < r.rowEnd && j >= r.firstColumn && j < r.columnEnd;
                EXPECT_EQ(result[i][j], inside ? reference(i, j) : 0.0) << i << " " << j;
            }
    }
}

// Adds the terms in index order, zeros included. A zero term leaves a running sum unchanged, which
// is why a sparse kernel that skips such terms can still reach exactly the same result.
double DenseDot(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (size_t k = 0; k < a.size(); ++k)
        sum += a[k] * b[k];
    return sum;
}

TEST(SparseVectorSet, ProductsEqualDenseLoop)
{
    std::mt19937 generator(17);
    for (int trial = 0; trial < 20; ++trial)
    {
        SCOPED_TRACE(trial);
        // Gives the lengths 1, 6, 11 and so on up to 31, so kernels that work on several elements
        // at a time also meet leftovers of different sizes.
        const int length = 1 + trial % 7 * 5;
        const Columns a = RandomColumns(generator, 6, length), b = RandomColumns(generator, 7, length);
        TvkSparseVectorSet setA, setB;
        Fill(setA, a, length);
        Fill(setB, b, length);
        // The result has one row for each vector of setB and one column for each of setA: element
        // [i][j] is the dot product of a[j] and b[i].
        ExpectSameAsDenseLoop(
            7, 6, [&](Matrix& result, const Range& r) {
                setA.ProductMatrix(setB, result, r.firstColumn, r.firstRow, r.columnEnd, r.rowEnd);
            },
            [&](int i, int j) { return DenseDot(a[j], b[i]); });

        // b's columns serve as the rows of the dense matrix.
        Matrix m(length, 7);
        for (int row = 0; row < 7; ++row)
            std::copy(b[row].begin(), b[row].end(), m[row]);
        // Since m's rows hold the same numbers as setB, the expected values equal those of the
        // first product, this time reached through a dense operand.
        ExpectSameAsDenseLoop(
            7, 6, [&](Matrix& result, const Range& r) {
                setA.MultiplyDense(m, result, r.firstColumn, r.firstRow, r.columnEnd, r.rowEnd);
            },
            [&](int row, int i) { return DenseDot(b[row], a[i]); });
    }
}

TEST(SparseVectorSet, RemoveZeroVectors)
{
    TvkSparseVectorSet set;
    Fill(set, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 3, 4}, {0, 0, 0}}, 3);
    TvkMatrix<int> map;
    // The map is indexed by the old position and gives the new one, or -1 for a removed vector:
    // old 1 becomes 0 and old 3 becomes 1.
    set.RemoveZeroVectors(map);
    ASSERT_EQ(map.GetLength(), 5);
    EXPECT_EQ(std::vector<int>(map.GetData(), map.GetData() + 5), (std::vector<int>{-1, 0, -1, 1, -1}));
    ASSERT_EQ(set.GetCount(), 2);
    // The remaining vectors move up in order and keep their contents.
    EXPECT_EQ(set[0].GetValues()[0], 1);
    EXPECT_EQ(set[1].GetValues()[2], 4);

    // A new size replaces every vector by a zero one.
    set.SetSize(3, 4);
    // The same map is reused and must now describe four vectors, all removed.
    set.RemoveZeroVectors(map);
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(std::vector<int>(map.GetData(), map.GetData() + 4), (std::vector<int>(4, -1)));
}

TEST(SparseVectorSet, ShapeErrors)
{
    TvkSparseVectorSet set, other;
    set.SetSize(3, 2);
    other.SetSize(4, 2);
    Matrix result;
    // The set holds 2 vectors of length 3, so index 2 is the first one past the end. An empty
    // matrix is reported as an index error even with a valid index, while a column of the wrong
    // length is a size mismatch.
    const struct
    {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"index below", [&] { set.SetVector(-1, RowVector({1, 2, 3})); }, "Index out of range"},
        {"index above", [&] { set.SetVector(2, RowVector({1, 2, 3})); }, "Index out of range"},
        {"empty column", [&] { set.SetVector(0, Matrix()); }, "Index out of range"},
        {"column length", [&] { set.SetVector(0, RowVector({1, 2})); }, "Size mismatch"},
        {"product", [&] { set.ProductMatrix(other, result, 0, 0, 9, 9); }, "Size mismatch"},
        {"multiply", [&] { set.MultiplyDense(Matrix(4, 1), result, 0, 0, 9, 9); }, "Size mismatch"},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << c.name << ": nothing thrown";
        }
        catch (const TvkMatrixException& e)
        {
            // Only TvkMatrixException is caught, so an error of another type ends the test as a
            // failure.
            EXPECT_STREQ(e.GetMessage(), c.message) << c.name;
        }
    }
}
} // namespace
