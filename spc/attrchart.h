#pragma once
// Attributes chart data: the P chart of the fraction defective, the Pn
// chart of the number defective, the C chart of defects, the U chart of
// defects per unit and the Pareto chart of defect categories, from the
// attribute samples (TCount) of one SPC test.
//
// After a calculation CenterList holds one entry (the centre line) and
// UpperList and LowerList one entry per plotted point, since the limits
// of the P and U charts follow each sample's number inspected.
//
// The fraction charts (P, Pn, U) weigh the samples by their numbers
// inspected: their centre is total defects over total inspected. A sample
// with nothing inspected has no fraction; those charts leave it out (it is
// counted in Skipped) and AddSample refuses such a sample. Limits never
// leave the range the plotted value can take: 0 .. 1 for the P chart, at
// least 0 for the others.
#include <string>

#include "core/base/arrays.h"
#include "spc/chartdata.h"
#include "spc/records.h"

class TCounterChartData : public TControlChartData {
 public:
  TCounterChartData(TSpcTest* test, int type);

  // n is not used. With a bound test the lists are cleared and recalculated;
  // without one nothing changes.
  void SetData(int n, TSpcTest* test) override;
  int GetMaxSampleNo() override { return 10; }
  // Appends the sample to the bound test's attribute samples and returns
  // their new number; does not recalculate. Without a bound test, or for a
  // sample with nothing inspected, nothing is added and the result is -1.
  virtual int AddSample(const TCount& sample);

  TSpcTest* Test = nullptr;  // not owned
  TMapArr<float> Points{5, 0, 5};
  TMapArr<std::string> Categories{2, 0, 2};
  int Skipped = 0;  // samples left out of the last calculation

 protected:
  // Clears the point and limit lists and the centre (done by SetData).
  void ClearLists();
  // The samples that have a fraction (nothing inspected: left out).
  template <class F>
  void ForCharted(F f);
};

class TPChartData : public TCounterChartData {
 public:
  explicit TPChartData(TSpcTest* test = nullptr) : TCounterChartData(test, ctP) {}
  void CalcLimits() override;
};

class TPnChartData : public TCounterChartData {
 public:
  explicit TPnChartData(TSpcTest* test = nullptr) : TCounterChartData(test, ctPn) {}
  void CalcLimits() override;
};

class TCChartData : public TCounterChartData {
 public:
  explicit TCChartData(TSpcTest* test = nullptr) : TCounterChartData(test, ctC) {}
  void CalcLimits() override;
};

class TUChartData : public TCounterChartData {
 public:
  explicit TUChartData(TSpcTest* test = nullptr) : TCounterChartData(test, ctU) {}
  void CalcLimits() override;
};

class TPoLaChartData : public TCounterChartData {
 public:
  explicit TPoLaChartData(TSpcTest* test = nullptr) : TCounterChartData(test, ctPoLa) {}
  // Defects summed per category, largest total first.
  void CalcLimits() override;
};
