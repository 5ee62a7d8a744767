#pragma once
// The SPC records: the time stamp TMyTime, the variable sample TTest, the
// attribute sample TCount, the SPC feature TFeature, the condition record
// TConData and the SPC test TSpcTest with its statistics, and the text form
// of each (spc/textio.h). Texts are UTF-8 in memory, Big5 in the files.
//
// Readers take a TSpcLineReader and give false (the first failure is in
// the reader) when the data end early or a count is out of bounds; they
// fill the record they are given, so callers read into a fresh record and
// keep it only on success.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "spc/textio.h"

// Sane limits of the lists a file may hold.
inline constexpr int MaxSpcListItems = 100000;      // codes, users
inline constexpr int MaxSpcFeatures = 10000;       // features and tests of a program
inline constexpr int MaxSpcSamples = 10000000;      // samples of one test
inline constexpr int MaxSpcFloatList = 100000;      // values of a condition list

// A day number as TDateTime keeps it; nothing in the system sets it, so
// every stored time stamp is 0.
class TMyTime {
 public:
  double Time = 0.0;
};

class TTest : public TMyTime {
 public:
  TTest(float value = 0.0f, TMyTime time = TMyTime()) : TMyTime(time), Value(value) {}
  float Value;
  // No ==: two samples are the same only when they are the same object.
};

class TCount : public TMyTime {
 public:
  TCount() : TCount(TMyTime(), 0.0f, 1.0f, std::string()) {}
  TCount(TMyTime time, float defects, float inspected, std::string category);
  float Defects;
  float Inspected;
  float Ratio;           // Defects / Inspected
  std::string Remark;
  std::string Category;  // the defect category; samples are grouped by it
  bool operator==(const TCount& b) const { return Category == b.Category; }
};

// The unit-name list ("mm", "inch", "angle"); only the first is used.
extern const char* const SpcUnitNames[3];

class TFeature {
 public:
  TFeature();
  TFeature(std::string name, float nominal, float upper, float lower, int kind);
  virtual ~TFeature() {}
  TFeature(const TFeature&) = default;
  TFeature& operator=(const TFeature&) = default;

  std::string Name;
  int Kind = 1;
  float Nominal = 1.0f;
  float Upper = 1.5f;
  float Lower = 0.5f;
  int Decimals = 3;
  std::string Unit = "mm";
  std::string Texts[4];

  // Lower <= value <= Upper.
  virtual bool IsPass(float value) const { return Lower <= value && value <= Upper; }
  bool operator==(const TFeature& b) const { return Name == b.Name; }
};

class TConData {
 public:
  TConData();
  int State = 0;
  TMapArr<float> Lists[3];
  TFeature Feature;
};

class TSpcTest : public TMapArr<TTest> {
 public:
  TSpcTest();
  TSpcTest(std::string name, const TFeature& feature);
  TSpcTest(const TSpcTest&) = default;
  TSpcTest& operator=(const TSpcTest&) = default;
  ~TSpcTest() override {}

  TMapArr<TCount> Counts;  // the attribute samples
  std::string Name;
  TFeature Feature;
  TConData ConData;

  bool operator==(const TSpcTest& b) const { return Name == b.Name; }

  virtual int AddCount(const TCount& count);
  // With merge, a sample of the same category takes the new one's defects
  // and inspected counts, and its ratio becomes that of the new totals.
  // The new count of attribute samples when it appended, the index of the
  // merged sample when it merged.
  virtual int MergeCount(const TCount& count, bool merge);

  // Statistics over the variable samples; 0 for an empty test.
  double GetSum() const;
  double GetMean() const;
  float GetMax() const;
  float GetMin() const;
  // Sample (n - 1) and population (n) standard deviation: the squared
  // differences from the mean (taken as a float) summed in double; a sum
  // not above 1e-10 gives 0.
  double GetStdDev() const;
  double GetStdDevN() const;
  int GetPassCount() const;
  bool IsPassAt(int i) const;
  void GetTimeRange(TMyTime& first, TMyTime& last) const;

 private:
  double SquareSum() const;
};

// x rounded to d decimals (step 0.1 multiplied d times): half away from
// zero on both sides; a value not above one step in size is returned as is.
double RoundToDecimals(double x, int d);

// The display text of a sample in the feature's unit and decimals (angle
// units through TAngle, everything else fixed with d decimals, d kept to
// 0 .. 15).
std::string FormatTestValue(const TTest& sample, const TFeature& feature);

// Stream line reading as the files expect it: up to the delimiter (taken,
// not stored) or the end, carriage returns dropped, at most limit - 1
// characters stored into buffer, which is NUL-terminated. Returns the
// number stored.
int ReadTextLine(std::istream& is, char* buffer, int limit, char delimiter);
// ReadTextLine (limit 80, line feed) and atol.
bool ReadIntLine(std::istream& is, int& value);

// ---- text forms ----------------------------------------------------------------
void WriteTimeRecord(std::ostream& os, const TMyTime& t);
bool ReadTimeRecord(TSpcLineReader& in, TMyTime& t);
void WriteTestRecord(std::ostream& os, const TTest& t);
bool ReadTestRecord(TSpcLineReader& in, TTest& t);
void WriteCountRecord(std::ostream& os, const TCount& c);
bool ReadCountRecord(TSpcLineReader& in, TCount& c);
void WriteFeatureRecord(std::ostream& os, const TFeature& f);
bool ReadFeatureRecord(TSpcLineReader& in, TFeature& f);
void WriteConDataRecord(std::ostream& os, const TConData& c);
bool ReadConDataRecord(TSpcLineReader& in, TConData& c);
void WriteTestList(std::ostream& os, const TMapArr<TTest>& list);
bool ReadTestList(TSpcLineReader& in, TMapArr<TTest>& list);
void WriteCountList(std::ostream& os, const TMapArr<TCount>& list);
bool ReadCountList(TSpcLineReader& in, TMapArr<TCount>& list);
void WriteSpcTestRecord(std::ostream& os, const TSpcTest& t);
bool ReadSpcTestRecord(TSpcLineReader& in, TSpcTest& t);
// Lists append what they read to the list they are given.
void WriteFeatureList(std::ostream& os, const TMapArr<TFeature>& list);
bool ReadFeatureList(TSpcLineReader& in, TMapArr<TFeature>& list);
void WriteSpcTestList(std::ostream& os, const TMapArr<TSpcTest>& list);
bool ReadSpcTestList(TSpcLineReader& in, TMapArr<TSpcTest>& list);

// Fewest bytes a record takes in a file (one byte a line), for the bounds
// of list counts.
inline constexpr std::size_t MinTimeBytes = 6;
inline constexpr std::size_t MinTestBytes = 7;
inline constexpr std::size_t MinCountBytes = 11;
inline constexpr std::size_t MinFeatureBytes = 11;
inline constexpr std::size_t MinSpcTestBytes = 1 + 11 + 4 + 1 + 1;
