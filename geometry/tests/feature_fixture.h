#pragma once
// Helpers of the feature tests: a clean measuring session, hand-built
// little-endian records, and a picture with a pick map on a one-to-one
// world-to-pixel table.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include "core/draw/imgtab.h"
#include "core/draw/pens.h"
#include "core/maths/transform.h"
#include "core/draw/worldcanvas.h"
#include "geometry/input/pointqueue.h"
#include "geometry/features/scircle.h"
#include "geometry/base/session.h"
#include "geometry/base/solid.h"
#include "geometry/document/solidobj.h"
#include "geometry/features/sline.h"
#include "geometry/base/solidmap.h"
#include "platform/vcl/canvas.h"

namespace feature_test {

inline void ResetFeatureState() { ResetSession(); }

class FeatureTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFeatureState(); }
  void TearDown() override { ResetFeatureState(); }
};

inline void Queue(std::initializer_list<TPoint3D> points) {
  for (const TPoint3D& p : points) PushInputPoint(p.x, p.y, p.z);
}

inline TSLine Seg(TPoint3D a, TPoint3D b) { return TSLine(TSPoint(a), TSPoint(b)); }

// Three points of the circle, queued in the order a fit takes them.
inline void QueueCircle(TPoint3D c, float r) {
  for (float deg : {0.0f, 120.0f, 240.0f}) {
    const float a = deg * std::numbers::pi_v<float> / 180;
    PushInputPoint(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z);
  }
}

// A circle fitted from its three queued points; the queue is left empty.
inline TSLeastCircle FittedCircle(TPoint3D c, float r) {
  ClearInputPoints();
  QueueCircle(c, r);
  TSLeastCircle k(3);
  EXPECT_EQ(k.Calculate(), 1);
  ClearInputPoints();
  return k;
}

inline void ExpectNear3(const TPoint3D& got, const TPoint3D& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The document body as the files hold it.
inline std::string DocumentBody(TSolidObj& doc) {
  std::ostringstream os;
  EXPECT_EQ(doc.Save(os), 1);
  return os.str();
}

// A record written field by field, as the files hold it.
class TRecordBytes {
 public:
  TRecordBytes& I16(int v) {
    const uint16_t u = static_cast<uint16_t>(v);
    Bytes += static_cast<char>(u & 0xFF);
    Bytes += static_cast<char>(u >> 8);
    return *this;
  }
  TRecordBytes& F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int k = 0; k < 4; ++k) Bytes += static_cast<char>((u >> (8 * k)) & 0xFF);
    return *this;
  }
  // A point record: unit, angle flag, x, y, z.
  TRecordBytes& Point(float x, float y, float z, int unit = unMM, int degrees = 1) {
    return I16(unit).I16(degrees).F32(x).F32(y).F32(z);
  }
  std::string Bytes;
};

template <class T>
std::string Saved(T& feature) {
  std::ostringstream os;
  EXPECT_EQ(feature.Save(os), 1);
  return os.str();
}

// Every cut of the feature's record is refused by a moved copy of it, which
// stays as it was.
inline void ExpectEveryCutRecordRefused(TSolid& s) {
  const std::string good = Saved(s);
  std::unique_ptr<TSolid> other(s.Clone());
  other->Transform(MatrixTranslate(100, 0, 0));
  const std::string kept = Saved(*other);
  for (size_t n = 0; n < good.size(); ++n) {
    std::istringstream is(good.substr(0, n));
    ASSERT_EQ(other->Load(is), 0) << s.GetType() << " cut at " << n;
    ASSERT_EQ(Saved(*other), kept) << n;
  }
}

inline std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// Children 1..numbered each register alone and are found again under their
// number; the number after them registers nothing; 0 registers the feature.
inline void ExpectChildrenNumberedBothWays(TSolid* f, int numbered) {
  for (int i = 1; i <= numbered; ++i) {
    ClearSolidMemory();
    f->RegisterChild(i);
    ASSERT_EQ(GetSolidMemoryCount(), 1) << i;
    EXPECT_EQ(f->IndexOfChild(SolidMemory.GetItems()[0]), i) << i;
  }
  ClearSolidMemory();
  EXPECT_EQ(f->RegisterChild(numbered + 1), 0);
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  EXPECT_EQ(f->RegisterChild(0), 1);
  ASSERT_EQ(GetSolidMemoryCount(), 1);
  EXPECT_EQ(SolidMemory.GetItems()[0], f);
  ClearSolidMemory();
}

// Reads doc's body into back, which must then write the same bytes and hold
// features of the same types with the same value texts.
inline void ExpectBodyRoundTrips(TSolidObj& doc, TSolidObj& back) {
  const std::string body = DocumentBody(doc);
  std::istringstream is(body);
  ASSERT_EQ(back.Load(is), 1);
  ASSERT_EQ(back.GetCount(), doc.GetCount());
  EXPECT_EQ(Hex(DocumentBody(back)), Hex(body));
  for (int i = 0; i < doc.GetCount(); ++i) {
    EXPECT_EQ(back.GetItem(i)->GetType(), doc.GetItem(i)->GetType());
    EXPECT_EQ(back.GetItem(i)->GetValuesText(), doc.GetItem(i)->GetValuesText()) << i;
  }
}

// A white picture, a world canvas on it through a table that maps world
// (x, y) to pixel (x, y), and a pick map of the same size.
struct TPicture {
  explicit TPicture(int w = 200, int h = 200)
      : Image(w, h, QImage::Format_RGB32), Table(1, 0, 0, 0, 1, 0), Map(h, w, &Table) {
    Image.fill(Qt::white);
    Map.Clear();
  }
  TColor At(int x, int y) { return Canvas.Pixel(x, y); }
  // A pixel of colour c within one pixel of (x, y).
  bool Near(int x, int y, TColor c) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy) == c) return true;
    return false;
  }
  int CountOf(TColor c) {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        if (At(x, y) == c) ++n;
    return n;
  }
  int CellsOf(const TSolid* s) {
    int n = 0;
    for (int y = 0; y < Map.GetRows(); ++y)
      for (int x = 0; x < Map.GetCols(); ++x)
        if (Map.GetCell(TPoint(x, y)) == s) ++n;
    return n;
  }

  QImage Image;
  TCanvas Canvas{&Image};
  TAffineImgTab Table;
  TWorldCanvas World{&Canvas, &Table};
  TSolidMap Map;
};

inline TColor PenColor(int entry) { return SolidPens[entry]->Color; }

}  // namespace feature_test
