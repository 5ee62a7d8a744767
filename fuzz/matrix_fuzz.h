#pragma once
// Matrices for the two matrix targets.
#include <cmath>
#include <cstring>

#include "core/maths/matrix.h"

inline TMatrix FuzzMatrix(int rows, int cols, double start) {
  TMatrix m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m[i][j] = start + i * 0.5 - j / 3.0;
  return m;
}

// Same shape and the same bits in every element (-0 as stored); with
// anyNaN every NaN equals every other (text keeps no NaN payload).
inline bool SameMatrix(const TMatrix& a, const TMatrix& b, bool anyNaN = false) {
  if (a.GetRows() != b.GetRows() || a.GetCols() != b.GetCols() || a.IsEmpty() != b.IsEmpty())
    return false;
  if (a.IsEmpty()) return true;
  for (int i = 0; i < a.GetRows(); ++i)
    for (int j = 0; j < a.GetCols(); ++j) {
      if (anyNaN && std::isnan(a[i][j]) && std::isnan(b[i][j])) continue;
      if (std::memcmp(&a[i][j], &b[i][j], sizeof(double)) != 0) return false;
    }
  return true;
}
