#pragma once
// The world-to-pixel operation of an image calibration table, as the world
// canvas and the pick map use it. The calibration tables of the imaging
// library complete this class; the core only borrows a table for a drawing
// pass or for the life of a pick map and never owns one.

class TImgTabSeam {
 public:
  virtual ~TImgTabSeam() = default;

  // World (wx, wy) to the pixel position (px, py) of the table's picture,
  // not rounded. Returns the map's success flag; the world canvas and the
  // pick map use the written values whatever it says, truncated toward zero.
  virtual int T2DToScr(float wx, float wy, float& px, float& py) = 0;
};

// A table for tests: px = Ax*wx + Bx*wy + Cx, py = Ay*wx + By*wy + Cy.
// Counts its calls so a test can tell the table was asked.
class TAffineImgTab : public TImgTabSeam {
 public:
  TAffineImgTab(float ax, float bx, float cx, float ay, float by, float cy, int result = 1)
      : Ax(ax), Bx(bx), Cx(cx), Ay(ay), By(by), Cy(cy), Result(result) {}

  int T2DToScr(float wx, float wy, float& px, float& py) override {
    ++Calls;
    px = Ax * wx + Bx * wy + Cx;
    py = Ay * wx + By * wy + Cy;
    return Result;
  }

  float Ax, Bx, Cx, Ay, By, Cy;
  int Result;     // what T2DToScr returns
  int Calls = 0;  // how often T2DToScr was called
};
