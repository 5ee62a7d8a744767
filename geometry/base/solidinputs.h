#pragma once
// What a feature is measured from and what a coordinate system acts on: the
// queue of measured points, the features picked as constituents, and the
// machine's position buffer. Calculate hands the session's to Measure, and a
// composite feature hands the ones it was given to its parts, so no feature
// reaches the point queue, the feature memory or the position buffer itself
// while it measures (and a test or a tool can measure from inputs of its
// own).
#include "core/maths/matrix.h"

class TSolidGroup;

class TSolidInputs {
 public:
  virtual ~TSolidInputs() = default;
  // Points waiting to be taken.
  virtual int PointCount() = 0;
  // The oldest point, taken: 1; 2 and the coordinates unchanged when there
  // is none.
  virtual int TakePoint(float* x, float* y, float* z) = 0;
  // The transform from machine to workpiece coordinates now in force.
  virtual TMatrix WorkpieceTransform() = 0;
  // The features picked as constituents: a construction recalls its inputs
  // from here before it measures them.
  virtual TSolidGroup& Picked() = 0;
  // Makes m the transform from machine to workpiece coordinates: false
  // when it was refused (no inverse), the previous one staying.
  virtual bool SetWorkpieceTransform(const TMatrix& m) = 0;
  // Puts the zero of one axis (0 .. 2) back to the machine's.
  virtual void ResetAxisZero(int axis) = 0;
};

// SessionInputs(), the measuring session's inputs, is declared with the
// feature base (solid.h), whose Calculate measures from them.
