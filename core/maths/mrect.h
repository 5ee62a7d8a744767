#pragma once
// A rectangle of four floats in world units. The empty form (1e20, 1e20,
// -1e20, -1e20) grows to the first point it is widened by.
struct mTRect {
  float left = 1e20f, top = 1e20f, right = -1e20f, bottom = -1e20f;

  mTRect() = default;
  mTRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

  static mTRect Empty() { return mTRect(); }
  bool IsEmpty() const { return left > right || top > bottom; }
  // Grows to hold (x, y).
  void Widen(float x, float y) {
    if (x < left) left = x;
    if (x > right) right = x;
    if (y < top) top = y;
    if (y > bottom) bottom = y;
  }
  // Grows to hold r (an empty r changes nothing).
  void Widen(const mTRect& r) {
    if (r.IsEmpty()) return;
    Widen(r.left, r.top);
    Widen(r.right, r.bottom);
  }
};
