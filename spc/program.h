#pragma once
// The SPC program: which value of which object of a part feeds which SPC
// test. A code binds (object position within the period, value number) to
// the feature and the test at the same index as the code; every measured
// object whose index modulo the period is the position adds its value as a
// sample. TSpcObj holds the features and tests, TSpcPrg the codes, the
// period and the SPC object.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "core/base/code.h"
#include "spc/records.h"

class TSolid;

class TSpcCode : public TMsgCode {
 public:
  TSpcCode(int raw = 0) : TMsgCode(raw) {}
  TSpcCode(int obj, int msg) : TMsgCode(static_cast<short>(obj), static_cast<short>(msg)) {}
  virtual ~TSpcCode() {}
  TSpcCode(const TSpcCode&) = default;
  TSpcCode& operator=(const TSpcCode&) = default;

  virtual int GetObj() const { return TMsgCode::GetObj(); }
  virtual void SetObj(int obj) { TMsgCode::SetObj(static_cast<short>(obj)); }
  virtual int GetMsg() const { return TMsgCode::GetMsg(); }
  virtual void SetMsg(int msg) { TMsgCode::SetMsg(static_cast<short>(msg)); }
  // For k = GetObj, GetObj + step, ... below the feature count: appends
  // value GetMsg of feature k as a sample. Returns 1.
  virtual int CollectTests(TArrData<TSolid*>& features, int step, TMapArr<TTest>& out) const;

  bool operator==(const TSpcCode& b) const { return GetValue() == b.GetValue(); }
};

class TSpcObj {
 public:
  explicit TSpcObj(std::string name = std::string());

  std::string Name;
  std::string Texts[2];
  TMapArr<TFeature> Features;
  TMapArr<TSpcTest> Tests;

  void Clear();
  void ClearTests();
  // INT_MAX when none.
  int FindTestOfFeature(const TFeature& feature) const;
  int FindFeatureForValue(const TTest& sample) const;
  int FindFeatureByName(const std::string& name) const;
  // Merges a test into the object (samples of a test of the same name are
  // appended to it; a feature of a new name is added). The index of the test
  // merged into, INT_MAX when the test was appended.
  int AddSpcTest(const TSpcTest& test);
  // Appends a sample to the test of feature f (INT_MAX: the first feature
  // that passes the value); test index * 65536 + sample index, -1 when
  // nothing was added (also for a value that is not finite).
  int AddTest(const TTest& sample, int f);
  // Edits feature a (and its test) to g, converting the stored samples and
  // g's limits on a change between angle or between length units. False,
  // and nothing changed, when a is out of range, a has no test, or g's name
  // is the name of another feature (codes and tests are matched by name).
  bool UpdateFeature(int a, TFeature& g);
  void GetTimeRange(TMyTime& first, TMyTime& last) const;
};

// Reading replaces the three texts and appends the features and tests.
void WriteSpcObjRecord(std::ostream& os, const TSpcObj& obj);
bool ReadSpcObjRecord(TSpcLineReader& in, TSpcObj& obj);

class TSpcPrg : public TMapArr<TSpcCode> {
 public:
  explicit TSpcPrg(std::string name = std::string());
  TSpcPrg(const TSpcPrg&) = default;
  TSpcPrg& operator=(const TSpcPrg&) = default;
  ~TSpcPrg() override {}

  int Period = 0;
  TSpcObj SpcObj;

  virtual int GetObj(int i) const { return At(i).GetObj(); }
  virtual void SetObj(int i, int obj) { At(i).SetObj(obj); }
  virtual int GetMsg(int i) const { return At(i).GetMsg(); }
  virtual void SetMsg(int i, int msg) { At(i).SetMsg(msg); }

  void Clear() override;
  void ClearTests();
  // A new binding: the code, and the test and its feature when the
  // feature's name is new to the program. A feature name the program
  // already has is refused (false, nothing added), since code i, feature i
  // and test i must belong together.
  bool AddCode(int raw, const TSpcTest& test);
  // Adds the values of object k of the document's features to the tests
  // bound to its position; 0 (nothing done) while the period is below 1.
  int AddObjectValues(TArrData<TSolid*>& features, int k);
  int RebuildTests(TArrData<TSolid*>& features);
};
