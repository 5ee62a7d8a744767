#include "geometry/features/saxisbase.h"

#include "geometry/input/posbuf.h"

TSAxis::TSAxis() : Matrix(4, 4), Origin(0.0f, 0.0f, 0.0f), Angle(0.0f, auRAD) {
  Matrix.Identity();
}

TSAxis::~TSAxis() = default;

int TSAxis::Apply() { return SetCurrentMatrix(Matrix) ? 1 : 0; }
