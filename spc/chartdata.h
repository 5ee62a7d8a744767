#pragma once
// Control chart data: what a chart of one SPC test shows. The common base
// TControlChartData holds the centre line and the limits of the chart's two
// panels (entry 0 the X panel, entry 1 the spread panel), the statistics
// and the limit factors; TNumberChartData turns the variable samples into
// subgroups (mean and range, median and range, individuals and moving
// range, mean and standard deviation in two forms, histogram classes) and
// gives the capability values. The attributes charts are in
// spc/attrchart.h.
//
// The limit factors come from the system's own table (single precision),
// which covers subgroup sizes 2 to 25, and only 2 to 20 for the median
// factor, E2, A3 and c4. A size the table has no factors for is refused:
// the subgroup lists are left empty, the limits as they were, and
// LastError says why.
#include <string>

#include "core/base/arrays.h"
#include "spc/records.h"

// Chart type codes; the chart's title is string-table text 9400 + code.
enum : int {
  ctXR = 0, ctXmR = 1, ctXRm = 2, ctXS = 3, ctXS1 = 4, ctStraight = 5, ctCapbility = 6,
  ctP = 7, ctPn = 8, ctC = 9, ctU = 10, ctPoLa = 11,
};

// The columns of the limit factor table.
enum TFactorColumn : int {
  fcA2, fcD3, fcD4, fcd2, fcMedian, fcE2, fcA1, fcc2, fcA3, fcB3, fcB4, fcc4, fcColumns,
};

// The largest subgroup size a column has an entry for (20 or 25).
int FactorColumnEnd(TFactorColumn column);
// The factor for subgroup size n (0 for n = 0 and 1); false, and value
// untouched, when the column has no entry for n.
bool GetLimitFactor(TFactorColumn column, int n, float& value);

// String-table text 9400 + type.
std::string GetChartTitle(int type);

class TControlChartData {
 public:
  explicit TControlChartData(int type);
  virtual ~TControlChartData() {}
  TControlChartData(const TControlChartData&) = delete;
  TControlChartData& operator=(const TControlChartData&) = delete;

  virtual void SetData(int n, TSpcTest* test) = 0;
  virtual float GetSigma() { return Sigma; }
  virtual int GetMaxSampleNo() = 0;
  virtual void CalcLimits() = 0;

  std::string GetTitle() const { return GetChartTitle(Type); }

  int Type;
  int N = 5;           // subgroup size (span of the moving range, histogram classes)
  int ValueCount = 0;  // values of the histogram
  TMapArr<float> CenterList{2, 0, 2, true};
  TMapArr<float> UpperList{2, 0, 2, true};
  TMapArr<float> LowerList{2, 0, 2, true};
  float Max = -1e20f;
  float Min = 1e20f;
  float Mean = 0.0f;
  float Sum = 0.0f;
  float Sigma = 0.0f;       // estimated process sigma
  float ClassWidth = 0.0f;  // histogram only
  TFeature Feature;         // the bound test's feature
  float MinusA = 0.0f, A = 0.0f, LowSpread = 0.0f, HighSpread = 0.0f, SigmaDivisor = 0.0f;
  bool Rounding = true;

  // Why the last SetData refused the data (empty when it did not).
  std::string LastError;
  // Whether the centre and limit lists (and sigma) were computed from the
  // data bound now. A SetData that cannot chart its data leaves the lists
  // as they were; everything that shows limits, sigma or capability reads
  // this first, so nothing of an earlier test is shown with this one.
  bool HasLimits = false;

 protected:
  // v rounded to one decimal more than the feature has (when Rounding is on).
  float Rounded(double v) const;
};

class TNumberChartData : public TControlChartData {
 public:
  TNumberChartData(TSpcTest* test, int type);

  // Average and range: the mean and range of each run of n values; a last
  // shorter run is left out.
  void SetData(int n, TSpcTest* test) override;
  int GetMaxSampleNo() override { return 25; }
  // Appends the value to the bound test; every n-th value completes a
  // subgroup (mean and range) and recalculates the limits.
  virtual void AddSample(const TTest& sample);
  void CalcLimits() override;
  virtual void CalcStatistics();
  // Returns the previous width.
  virtual int SetSigmaWidth(int k);
  // The overall standard deviation of all values.
  virtual float GetPpSigma() { return StdDev; }
  // Normal density at x of the test's mean and overall deviation.
  virtual float Density(float x);

  // Why subgroup size n cannot be charted by this kind (empty when it can).
  virtual std::string SampleNoError(int n);

  // Capability values; 0 without a bound test or without limits.
  float GetTolerance();
  float GetCa();
  float GetCp();
  float GetCpu();
  float GetCpl();
  float GetZu();
  float GetZl();
  float GetCpk();
  float GetPp();
  float GetPpk();
  // Grades and advice of the advice tables; "0" without a bound test, "--"
  // (and an empty advice) without limits.
  std::string GetCaGrade();
  std::string GetCaAdvice();
  std::string GetCpGrade();
  std::string GetCpAdvice();
  std::string GetCpPGrade();
  std::string GetCpPAdvice();
  std::string GetCaTitle();
  std::string GetCpTitle();
  std::string GetCpPTitle();

  // Centre and limits of both panels from grand centre x and mean spread r,
  // with the factors of the type and n.
  void SetFactors(float x, float r);

  int SigmaWidth = 6;
  float StdDev = 0.0f;     // sample standard deviation of all values
  TSpcTest* Test = nullptr;  // not owned
  TMapArr<float> SubCenters{5, 0, 5};
  TMapArr<float> SubSpreads{5, 0, 5};

 protected:
  // The common start of every SetData: bind the test, clear both subgroup
  // lists, mark the limits as not computed, set n, copy the feature and take
  // the statistics of the test. False (lists empty) when there is no test
  // or n is refused.
  bool BeginSetData(int n, TSpcTest* test);
  // The factor columns (A; lower spread; upper spread; divisor) of the type.
  bool FactorColumns(TFactorColumn (&columns)[4]) const;
  // k, set back to 6 when below 1.
  int Width();
  // Sum kept in double, as the test's own statistics are: a float running
  // sum drifts after a few thousand values.
  double SumD = 0.0;
  // A bound test and limits computed from it.
  bool Charted() const { return Test && HasLimits; }

 private:
  float CpOf(double sigma);
};

class TXRChartData : public TNumberChartData {
 public:
  explicit TXRChartData(TSpcTest* test = nullptr) : TNumberChartData(test, ctXR) {}
};

class TXmRChartData : public TNumberChartData {
 public:
  explicit TXmRChartData(TSpcTest* test = nullptr) : TNumberChartData(test, ctXmR) {}
  // Median and range of each run of n values.
  void SetData(int n, TSpcTest* test) override;
  int GetMaxSampleNo() override { return 20; }
};

class TXRmChartData : public TNumberChartData {
 public:
  explicit TXRmChartData(TSpcTest* test = nullptr) : TXRmChartData(test, ctXRm) {}
  // Every value, and the range over each window of n consecutive values.
  void SetData(int n, TSpcTest* test) override;
  int GetMaxSampleNo() override { return 20; }

 protected:
  TXRmChartData(TSpcTest* test, int type) : TNumberChartData(test, type) {}
};

class TXSChartData : public TNumberChartData {
 public:
  explicit TXSChartData(TSpcTest* test = nullptr) : TXSChartData(test, ctXS) {}
  // Mean and standard deviation (divisor n - 1; n for X-S1) of each run.
  void SetData(int n, TSpcTest* test) override;
  int GetMaxSampleNo() override { return 20; }

 protected:
  TXSChartData(TSpcTest* test, int type) : TNumberChartData(test, type) {}
};

class TXS1ChartData : public TXSChartData {
 public:
  explicit TXS1ChartData(TSpcTest* test = nullptr) : TXSChartData(test, ctXS1) {}
};

class TStraightChartData : public TNumberChartData {
 public:
  explicit TStraightChartData(TSpcTest* test = nullptr) : TNumberChartData(test, ctStraight) {}
  // n classes (0: the square root of the number of values); the class edges
  // go to SubCenters, the counts to SubSpreads. The centre line is the
  // nominal and sigma the tolerance over the sigma width.
  void SetData(int n, TSpcTest* test) override;
  int GetMaxSampleNo() override { return 20; }
  std::string SampleNoError(int n) override;
};

class TCapbilityChartData : public TXRmChartData {
 public:
  explicit TCapbilityChartData(TSpcTest* test = nullptr) : TXRmChartData(test, ctCapbility) {}
};
