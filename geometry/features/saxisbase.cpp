/*
 * Starts a coordinate system as the identity and later installs its matrix in the session.
 */
#include "geometry/features/saxisbase.h"

#include "geometry/base/solidinputs.h"

TSAxis::TSAxis() : Matrix(4, 4), Origin(0.0f, 0.0f, 0.0f), Angle(0.0f, auRAD) {
  Matrix.Identity();
}

TSAxis::~TSAxis() = default;

int TSAxis::Apply() { return SessionInputs().SetWorkpieceTransform(Matrix) ? 1 : 0; }
