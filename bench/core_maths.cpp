// Matrix products and inversion of 4x4 and larger matrices, and the point
// transform.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/maths/matrix.h"
#include "core/maths/transform.h"

namespace {

// A well-conditioned n x n matrix with a zero diagonal, so every column
// needs a row exchange.
TMatrix TestMatrix(int n) {
  // For n = 4, row 0 is 0, 5, sin 6, sin 9, and the 5 of the last row wraps round to column 0. The
  // n + 1 entry outweighs the rest of its row, whose n - 2 sines are at most 1 each, so the matrix
  // can be inverted despite its zero diagonal.
  TMatrix m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m[i][j] = (i == j) ? 0.0 : ((j == (i + 1) % n) ? n + 1.0 : std::sin(i * 7.0 + j * 3.0));
  return m;
}

void BM_MatrixProduct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TMatrix a = TestMatrix(n), b = TestMatrix(n);
  for (auto _ : state) benchmark::DoNotOptimize(a * b);
  state.SetComplexityN(n);
}
BENCHMARK(BM_MatrixProduct)->Arg(4)->Arg(16)->Arg(64)->Arg(128)->Complexity(benchmark::oNCubed);

void BM_MatrixInvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TMatrix a = TestMatrix(n);
  for (auto _ : state) {
    // A fresh copy gives every pass the same input; the copying is part of the measured time.
    TMatrix m(a);
    benchmark::DoNotOptimize(m.Invert());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_MatrixInvert)->Arg(4)->Arg(16)->Arg(64)->Arg(128)->Complexity(benchmark::oNCubed);

void BM_PseudoInverse(benchmark::State& state) {
  // A calibration system: one row per grid point.
  const int rows = static_cast<int>(state.range(0));
  // The cosine alone would give a matrix of rank 2, because cos(a + b) splits into two products.
  // The 2 added where i % 6 equals j lifts the rank above that.
  TMatrix a(rows, 6);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < 6; ++j) a[i][j] = std::cos(i * 0.37 + j * 1.3) + (i % 6 == j ? 2 : 0);
  for (auto _ : state) {
    TMatrix m(a);
    benchmark::DoNotOptimize(m.Invert());
  }
  state.SetComplexityN(rows);
}
// With the columns fixed at 6, the work is expected to grow only with the number of rows, hence
// the linear fit.
BENCHMARK(BM_PseudoInverse)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

void BM_TransformPoint(benchmark::State& state) {
  const TMatrix m = MatrixRotateAxis(TPoint3D(1, 2, 3), 0.7f) * MatrixTranslate(5, -2, 1);
  TPoint3D p(1.5f, -2.25f, 3.0f);
  for (auto _ : state) {
    // Each result is the next input, so the calls form a chain and cannot be overlapped or moved
    // out of the loop.
    p = TransformPoint(p, m);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_TransformPoint);

void BM_TransformPoints(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TMatrix m = MatrixRotateZ(0.3f) * MatrixTranslate(1, 2, 3);
  for (auto _ : state) {
    float sum = 0;
    // Summing x makes every transform count towards a used result; otherwise the compiler could
    // drop the calls.
    for (int i = 0; i < n; ++i) sum += TransformPoint(TPoint3D(i * 0.001f, 1, 2), m).x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_TransformPoints)->Arg(1000)->Arg(100000)->Complexity(benchmark::oN);

}  // namespace
