// Dense matrices: shape, element-wise operations, diagonal, column selection,
// Cholesky factorisation and solve, and the shape errors.
#include "TvkMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Matrix = TvkMatrix<double>;

// A matrix from its rows.
Matrix Rows(const std::vector<std::vector<double>>& rows)
{
    // The constructor takes columns first. The first row sets the width, so no later row may be
    // longer, since its extra elements would be written past the row's end. An empty list gives a
    // 0 x 0 matrix.
    Matrix m(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            m[static_cast<int>(i)][j] = rows[i][j];
    return m;
}

// The elements lie row after row without gaps, so one comparison with a flat list checks the
// content of the whole matrix.
std::vector<double> Elements(const Matrix& m)
{
    return std::vector<double>(m.GetData(), m.GetData() + m.GetCount());
}

// A single row with one column per entry, the vector shape SelectColumns asks for.
TvkMatrix<int> Map(const std::vector<int>& entries)
{
    TvkMatrix<int> map(static_cast<int>(entries.size()), 1);
    std::copy(entries.begin(), entries.end(), map.GetData());
    return map;
}

TEST(Matrix, ResizeTakesColumnsThenRows)
{
    Matrix m;
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_EQ(m.GetData(), nullptr);
    m.Resize(3, 2);
    EXPECT_EQ(m.GetColumns(), 3);
    EXPECT_EQ(m.GetRows(), 2);
    EXPECT_EQ(Elements(m), std::vector<double>(6, 0.0));
    m[1][2] = 7;
    // Same element count: the storage and its contents stay.
    const double* storage = m.GetData();
    // Both shapes hold 6 elements, so only the row length changes. The 7 was written at 1 x 3 + 2
    // = 5 and is now read at 2 x 2 + 1 = 5. Code that needs zeros after Resize cannot rely on it
    // when the count is unchanged.
    m.Resize(2, 3);
    EXPECT_EQ(m.GetData(), storage);
    EXPECT_EQ(m[2][1], 7);
    // A different element count brings new storage, and the 7 is gone.
    m.Resize(4, 4);
    EXPECT_EQ(Elements(m), std::vector<double>(16, 0.0));
    m.Resize(0, 0);
    EXPECT_EQ(m.GetData(), nullptr);

    Matrix copy;
    copy.Copy(Rows({{1, 2, 3}}));
    EXPECT_EQ(copy.GetRows(), 1);
    EXPECT_EQ(Elements(copy), (std::vector<double>{1, 2, 3}));
}

TEST(Matrix, ElementWise)
{
    const Matrix a = Rows({{1, 2}, {9, 3}});
    const Matrix b = Rows({{4, 0.5}, {3, 2}});
    const struct
    {
        int op;
        std::vector<double> expected;
    } cases[] = {
        {Matrix::Add, {5, 2.5, 12, 5}},
        {Matrix::Subtract, {-3, 1.5, 6, 1}},
        {Matrix::Multiply, {4, 1, 27, 6}},
        {Matrix::Divide, {0.25, 4, 3, 1.5}},
        {Matrix::Power, {1, std::sqrt(2.0), 729, 9}},
        // An unknown operation leaves the freshly sized result at zero.
        {7, {0, 0, 0, 0}},
        {-1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // A new matrix for each case: Resize keeps old contents when the count is unchanged, so a
        // reused one could show the previous case's values where zeros are expected.
        Matrix result;
        a.ElementWise(b, result, c.op);
        EXPECT_EQ(result.GetRows(), 2);
        EXPECT_EQ(Elements(result), c.expected) << "op " << c.op;
    }
    Matrix inPlace = a;
    // The result may be the left operand itself.
    inPlace.ElementWise(b, inPlace, Matrix::Add);
    EXPECT_EQ(Elements(inPlace), (std::vector<double>{5, 2.5, 12, 5}));
}

TEST(Matrix, ScalarsExtremaAndDiagonal)
{
    const Matrix a = Rows({{1, -2, 3}, {4, 5, -6}});
    Matrix r;
    a.AddScalar(1, r);
    EXPECT_EQ(Elements(r), (std::vector<double>{2, -1, 4, 5, 6, -5}));
    a.MulScalar(-2, r);
    EXPECT_EQ(Elements(r), (std::vector<double>{-2, 4, -6, -8, -10, 12}));
    EXPECT_EQ(a.Max(), 5);
    EXPECT_EQ(a.Min(), -6);
    // An empty matrix has no extremes; both functions answer 0 instead of failing.
    EXPECT_EQ(Matrix().Max(), 0);
    EXPECT_EQ(Matrix().Min(), 0);

    // In a matrix that is not square the diagonal ends at the shorter side: 2 rows and 3 columns
    // give two elements, returned as one row.
    a.GetDiagonal(r);
    EXPECT_EQ(r.GetRows(), 1);
    EXPECT_EQ(Elements(r), (std::vector<double>{1, 5}));

    Matrix square = Rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // Only as many elements as the vector has are replaced, so the 9 in the last place stays.
    square.SetDiagonal(Rows({{-1}, {-2}})); // a column vector, shorter than the diagonal
    EXPECT_EQ(Elements(square), (std::vector<double>{-1, 2, 3, 4, -2, 6, 7, 8, 9}));
    square.SetDiagonal(Rows({{10, 20, 30, 40}})); // longer: stops at the diagonal's end
    EXPECT_EQ(Elements(square), (std::vector<double>{10, 2, 3, 4, 20, 6, 7, 8, 30}));

    // A row and a column may be combined, since only the lengths have to agree: 4 + 10 + 18 = 32.
    EXPECT_EQ(Rows({{1, 2, 3}}).Dot(Rows({{4}, {5}, {6}})), 32);
}

TEST(Matrix, SelectColumns)
{
    const Matrix a = Rows({{1, 2, 3}, {4, 5, 6}});
    Matrix r;
    // Each entry names the source column for that place in the result. Columns may repeat, as 2
    // does, and an index outside 0 to 2, here -1 and 3, gives a column of zeros.
    a.SelectColumns(Map({2, -1, 0, 3, 2}), r);
    EXPECT_EQ(r.GetColumns(), 5);
    EXPECT_EQ(r.GetRows(), 2);
    EXPECT_EQ(Elements(r), (std::vector<double>{3, 0, 1, 0, 3, 6, 0, 4, 0, 6}));
}

TEST(Matrix, CholeskyAndSolve)
{
    const Matrix a = Rows({{4, 12, -16}, {12, 37, -43}, {-16, -43, 98}});
    Matrix l;
    a.Cholesky(l);
    // The factor is lower triangular with zeros above the diagonal, and times its transpose it
    // gives the matrix back: 6 x 6 + 1 x 1 = 37 and -8 x 6 + 5 x 1 = -43.
    EXPECT_EQ(Elements(l), (std::vector<double>{2, 0, 0, 6, 1, 0, -8, 5, 3}));

    Matrix x;
    // The right-hand side is the matrix times (1, 2, 3), or -20, -43 and 192, so the solution is
    // known. It is passed as one row, and the solution comes back as one row too.
    ASSERT_TRUE(a.SolveCholesky(Rows({{4 * 1 + 12 * 2 - 16 * 3, 12 * 1 + 37 * 2 - 43 * 3, -16 * 1 - 43 * 2 + 98 * 3}}), x));
    EXPECT_EQ(x.GetRows(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(x.GetData()[i], i + 1, 1e-12);

    // These have the right shape but no factorisation, so the solver returns false instead of
    // throwing. In the second case the second pivot is 1 - 2 x 2 = -3. NaN fails every ordered
    // comparison, so a check for pivot <= 0 alone would let it through.
    const struct
    {
        const char* name;
        Matrix matrix;
    } failures[] = {
        {"zero diagonal", Rows({{0, 0}, {0, 1}})},
        {"not positive definite", Rows({{1, 2}, {2, 1}})},
        {"NaN", Rows({{NAN, 0}, {0, 1}})},
    };
    for (const auto& f : failures)
        EXPECT_FALSE(f.matrix.SolveCholesky(Rows({{1, 1}}), x)) << f.name;
}

struct ShapeErrorCase
{
    const char* name;
    // Each call builds its own matrices when it runs, so the exception is thrown inside the test
    // and not while the table is set up.
    std::function<void()> call;
    const char* message;
};

void PrintTo(const ShapeErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

// Shape counts as well as size: "solve_column" has the right number of elements but stands
// upright, and is refused like a wrong length. The "dot" cases separate an operand that is no
// vector from two vectors of unequal length.
const ShapeErrorCase kShapeErrors[] = {
    {"element_wise", [] { Matrix r; Rows({{1, 2}}).ElementWise(Rows({{1}, {2}}), r, 0); }, "Size mismatch"},
    {"set_diagonal", [] { Matrix m = Rows({{1, 2}, {3, 4}}); m.SetDiagonal(Rows({{1, 2}, {3, 4}})); }, "Not a vector"},
    {"dot_matrix", [] { Rows({{1, 2}, {3, 4}}).Dot(Rows({{1, 2}})); }, "Not a vector"},
    {"dot_lengths", [] { Rows({{1, 2}}).Dot(Rows({{1, 2, 3}})); }, "Size mismatch"},
    {"select_columns", [] { Matrix r; Rows({{1, 2}}).SelectColumns(TvkMatrix<int>(2, 2), r); }, "Not a vector"},
    {"cholesky", [] { Matrix r; Rows({{1, 2, 3}, {4, 5, 6}}).Cholesky(r); }, "Size mismatch"},
    {"solve_column", [] { Matrix x; Rows({{1, 0}, {0, 1}}).SolveCholesky(Rows({{1}, {1}}), x); }, "Size mismatch"},
    {"solve_length", [] { Matrix x; Rows({{1, 0}, {0, 1}}).SolveCholesky(Rows({{1, 1, 1}}), x); }, "Size mismatch"},
};

class MatrixShapeError : public testing::TestWithParam<ShapeErrorCase>
{
};

TEST_P(MatrixShapeError, NamesItsCause)
{
    try
    {
        GetParam().call();
        FAIL() << "nothing thrown";
    }
    catch (const TvkMatrixException& e)
    {
        // The message is a C string, so the characters are compared and not the pointers.
        EXPECT_STREQ(e.GetMessage(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, MatrixShapeError, testing::ValuesIn(kShapeErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Matrix, ExceptionShowsItsMessageAsStandardException)
{
    Matrix result;
    try
    {
        Rows({{1, 2, 3}, {4, 5, 6}}).Cholesky(result);
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ(e.what(), "Size mismatch");
        return;
    }
    FAIL() << "nothing thrown";
}

TEST(Matrix, IntegerMatrices)
{
    TvkMatrix<int> a(2, 1), r;
    a.GetData()[0] = 7;
    a.GetData()[1] = -3;
    // Integer elements use the same operations: 7 to the power 7 is 823543.
    a.ElementWise(a, r, TvkMatrix<int>::Power);
    EXPECT_EQ(r.GetData()[0], 823543);
    // 7 x 7 + (-3) x (-3) = 58; both operands may be the same matrix.
    EXPECT_EQ(a.Dot(a), 58);
    EXPECT_EQ(a.Min(), -3);
}
} // namespace
