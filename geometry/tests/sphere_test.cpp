/*
 * Exercises TSSphere from fitting through saving, reloading and cloning, first alone and then
 * inside a TSolidObj document. SpherePoints makes ten points about a known centre, Fitted pushes
 * them into the shared input queue and runs Calculate, and the tests compare the sphere or its
 * saved bytes with the known numbers. The queue, the default length unit and SolidMinInputs are
 * shared state, so points are queued just before the call that consumes them. The document tests
 * go through MeasureSolid, Save and Load instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "feature_fixture.h"
#include "geometry/features/scircle.h"
#include "geometry/features/sline.h"
#include "geometry/document/solidobj.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

class SSphere : public FeatureTest {};

// Points on a sphere in antipodal pairs; the pairs alternately lie wobble
// inside and outside, so the centre stays where it is.
std::vector<TPoint3D> SpherePoints(TPoint3D c, float r, float wobble = 0) {
  const TPoint3D dirs[] = {TPoint3D(1, 0, 0), TPoint3D(0, 1, 0), TPoint3D(0, 0, 1),
                           TPoint3D(1, 1, 1), TPoint3D(1, -1, 1)};
  std::vector<TPoint3D> out;
  int k = 0;
  for (const auto& d : dirs) {
    // The first, third and fifth pairs lie inside, the second and fourth outside. With r = 6 and
    // wobble = 0.05 that is six points at 5.95 and four at 6.05, a mean of 5.99, so the radius
    // needs a wider tolerance than the centre.
    const float rk = r + (k++ % 2 ? wobble : -wobble);
    out.push_back(c + Normalize(d) * rk);
    out.push_back(c - Normalize(d) * rk);
  }
  return out;
}

TSSphere Fitted(const std::vector<TPoint3D>& pts) {
  TSSphere s(static_cast<int>(pts.size()));
  for (const auto& p : pts) PushInputPoint(p.x, p.y, p.z);
  // EXPECT, because gtest's ASSERT macros cannot stand in a function that returns a value; after a
  // failed fit the caller still gets the sphere.
  EXPECT_EQ(s.Calculate(), 1);
  return s;
}

TEST_F(SSphere, FitsCentreRadiusAndThe3DRadiusRange) {
  TSSphere s = Fitted(SpherePoints(TPoint3D(10, -5, 3), 6, 0.05f));
  EXPECT_NEAR(s.Centre.x, 10, 1e-4);
  EXPECT_NEAR(s.Centre.y, -5, 1e-4);
  EXPECT_NEAR(s.Centre.z, 3, 1e-4);
  EXPECT_NEAR(s.Radius, 6, 0.05);
  // The range is measured in 3D: the points lie 0.05 inside and outside.
  EXPECT_NEAR(s.GetMaxRadius(), 6.05, 1e-4);
  EXPECT_NEAR(s.GetMinRadius(), 5.95, 1e-4);
  EXPECT_EQ(s.Normal.z, 1);
  EXPECT_EQ(s.GetType(), siSPHERE);
  EXPECT_EQ(s.GetName(), "球");
  EXPECT_EQ(s.GetValueCount(), 10);
  EXPECT_EQ(s.GetInputCount(), 4);
  // The needed input count follows the shared table at the time of the call, not the ten points
  // held: the same sphere answers 4 before this line and 6 after it.
  SolidMinInputs[smiSphere] = 6;
  EXPECT_EQ(s.GetInputCount(), 6);
}

TEST_F(SSphere, FailedFitShowsItsBoxAndKeepsTheSphere) {
  TSSphere s = Fitted(SpherePoints(TPoint3D(1, 2, 3), 4));
  const std::string before = Saved(s);
  const float maxR = s.MaxRadius;
  s.Points.Clear();
  for (const auto& p : {TPoint3D(0, 0, 2), TPoint3D(1, 0, 2), TPoint3D(0, 1, 2), TPoint3D(1, 1, 2)})
    s.Points.Add(TSPoint(p));  // all in one plane z = 2: no sphere
  // One point waits in the queue to show that Fit works on Points and takes no input: the count is
  // still 1 afterwards.
  Queue({TPoint3D(5, 5, 5)});
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  EXPECT_EQ(s.Fit(), 2);
  EXPECT_EQ(script->LastCall().Text, "資料有誤 !!!\n無法找出此球 !!!");
  EXPECT_EQ(script->LastCall().Caption, "錯誤");
  EXPECT_EQ(GetInputPointCount(), 1);
  EXPECT_EQ(s.MaxRadius, maxR);
  // The comparison stops after 20 bytes because the test itself replaced Points, so the rest of
  // the record may differ.
  EXPECT_EQ(Saved(s).substr(0, 20), before.substr(0, 20));
}

TEST_F(SSphere, ReloadedSphereIsRefittedAsASphere) {
  TSSphere s = Fitted(SpherePoints(TPoint3D(10, -5, 3), 6, 0.05f));
  const std::string bytes = Saved(s);
  TSSphere back;
  std::istringstream is(bytes);
  ASSERT_EQ(back.Load(is), 1);
  EXPECT_EQ(back.Centre.x, s.Centre.x);
  EXPECT_EQ(back.Centre.z, s.Centre.z);
  EXPECT_EQ(back.Radius, s.Radius);
  EXPECT_EQ(back.MaxRadius, s.MaxRadius);
  EXPECT_EQ(back.Normal.z, 1);
  EXPECT_EQ(Hex(Saved(back)), Hex(bytes));
}

TEST_F(SSphere, DamagedRecordIsRefused) {
  TSSphere s = Fitted(SpherePoints(TPoint3D(0, 0, 0), 1));
  const std::string bytes = Saved(s);
  // The cuts leave an empty record, one on each side of byte 20, and one short by a single byte.
  // The sphere loaded into has another centre and radius than the record, so a partly applied load
  // would show in its bytes.
  for (size_t n : {size_t(0), size_t(19), size_t(21), bytes.size() - 1}) {
    TSSphere kept = Fitted(SpherePoints(TPoint3D(5, 5, 5), 2));
    const std::string before = Saved(kept);
    std::istringstream is(bytes.substr(0, n));
    EXPECT_EQ(kept.Load(is), 0) << n;
    EXPECT_EQ(Saved(kept), before);
  }
}

TEST_F(SSphere, CloneKeepsTheClass) {
  TSSphere s = Fitted(SpherePoints(TPoint3D(0, 0, 0), 1));
  std::unique_ptr<TSolid> c(s.Clone());
  auto* copy = dynamic_cast<TSSphere*>(c.get());
  ASSERT_NE(copy, nullptr);
  // This point has x = 1 in both spheres; changing it here must not reach the clone, which needs
  // points of its own.
  s.Points.At(0).x = 99;
  EXPECT_NE(copy->Points.At(0).x, 99);
  EXPECT_EQ(copy->Radius, s.Radius);
}

// ---- through the document ----------------------------------------------------------

TEST_F(SSphere, DocumentSavesAndReloadsFittedFeaturesTrue) {
  TSolidObj doc;
  for (const auto& p : SpherePoints(TPoint3D(10, -5, 3), 6, 0.05f)) PushInputPoint(p.x, p.y, p.z);
  TSolid* sphere = doc.MeasureSolid(siSPHERE, false);
  ASSERT_NE(sphere, nullptr);
  ASSERT_EQ(sphere->GetType(), siSPHERE);
  Queue({TPoint3D(1, 0, 0), TPoint3D(0, 1, 1), TPoint3D(-1, 0, 2), TPoint3D(0, -1, 1)});
  TSolid* circle = doc.MeasureSolid(siLEASTCIRCLE, false);
  ASSERT_NE(circle, nullptr);

  std::ostringstream os;
  ASSERT_EQ(doc.Save(os), 1);
  TSolidObj back;
  std::istringstream is(os.str());
  ASSERT_EQ(back.Load(is), 1);
  ASSERT_EQ(back.GetCount(), 2);
  auto* s2 = dynamic_cast<TSSphere*>(back.GetItem(0));
  ASSERT_NE(s2, nullptr);
  auto* s1 = static_cast<TSSphere*>(sphere);
  EXPECT_EQ(s2->Centre.z, s1->Centre.z);
  EXPECT_EQ(s2->Radius, s1->Radius);
  auto* c2 = dynamic_cast<TSLeastCircle*>(back.GetItem(1));
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->Radius, static_cast<TSLeastCircle*>(circle)->Radius);
}

TEST_F(SSphere, InchDocumentOpenedInAMillimetreSession) {
  // Measured and saved in inch.
  std::string body;
  {
    SetDefaultLengthUnit(unINCH);
    TSolidObj doc;
    doc.SetUnit(unINCH, 1);
    for (const auto& p : SpherePoints(TPoint3D(1, 1, 1), 1)) PushInputPoint(p.x, p.y, p.z);
    ASSERT_NE(doc.MeasureSolid(siSPHERE, false), nullptr);
    // These lie on a circle about (2, 1) with radius 1, hence 50.8 and 25.4 below; the 3-4-5 line
    // that follows gives 5 * 25.4 = 127.
    Queue({TPoint3D(2, 0, 0), TPoint3D(3, 1, 0), TPoint3D(2, 2, 0), TPoint3D(1, 1, 0)});
    ASSERT_NE(doc.MeasureSolid(siLEASTCIRCLE, false), nullptr);
    Queue({TPoint3D(0, 0, 0), TPoint3D(3, 4, 0)});
    ASSERT_NE(doc.MeasureSolid(siLINE, false), nullptr);
    std::ostringstream os;
    ASSERT_EQ(doc.Save(os), 1);
    body = os.str();
  }
  SetDefaultLengthUnit(unMM);
  TSolidObj doc;
  std::istringstream is(body);
  ASSERT_EQ(doc.Load(is), 1);
  ASSERT_EQ(doc.GetCount(), 3);
  doc.SetUnit(unMM, 1);
  auto* sphere = dynamic_cast<TSSphere*>(doc.GetItem(0));
  auto* circle = dynamic_cast<TSLeastCircle*>(doc.GetItem(1));
  auto* line = dynamic_cast<TSLine*>(doc.GetItem(2));
  ASSERT_TRUE(sphere && circle && line);
  EXPECT_NEAR(sphere->Radius, 25.4, 1e-3);
  EXPECT_NEAR(sphere->Centre.x, 25.4, 1e-3);
  EXPECT_NEAR(sphere->MaxRadius, 25.4, 1e-3);
  EXPECT_NEAR(circle->Radius, 25.4, 1e-3);
  EXPECT_NEAR(circle->Centre.x, 50.8, 1e-3);
  EXPECT_NEAR(circle->Points.At(1).x, 76.2, 1e-3);
  EXPECT_NEAR(line->Length, 127, 1e-3);
  EXPECT_NEAR(line->Points.At(1).y, 101.6, 1e-3);
}

}  // namespace
