#pragma once
// TSSum: statistics of one quantity over repeated measurements of features
// of one type (type 11): the radius of circles, the length of lines or the
// length of arcs. It keeps every sample and reports count, maximum,
// minimum, mean and standard deviation. It has no inputs and is stored in
// the document with all its samples.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "geometry/base/solid.h"

// Width of the title field of the record, its terminating NUL included.
inline constexpr int SumNameBytes = 256;
// The record's count is a 16-bit signed number.
inline constexpr int MaxSumSamples = 32767;

class TSSum : public TSolid {
 public:
  TSSum();
  TSSum(const TSSum&) = default;
  TSSum& operator=(const TSSum&) = default;
  ~TSSum() override;

  int GetType() override;
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  TSolid* Clone() override;
  // Header, the title in 256 Big5 bytes, type code, count, the six
  // statistics and the samples. 0 when the stream failed.
  int Save(std::ostream& os) override;
  // Reads the whole record before anything changes: 0 and the feature as
  // it was for a short record or a count that is negative or beyond the
  // bytes left. The statistics are taken as stored.
  int Load(std::istream& is) override;
  // Every length statistic and every sample into the new unit.
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;

  // Adds the quantity of f when f is of the collected type: 1 (also when the
  // quantity is 0 or not a number, which is not added); 0 and nothing
  // changed for another type, a null feature or a full sample list.
  virtual int AddSample(TSolid* f);

  std::string Name;        // title (UTF-8; Big5 in the record)
  short Count;             // number of samples
  short SampleType;        // tagSolidID of the features collected
  float Max;
  float Min;
  float Mean;              // Sum / Count
  float StdDev;            // population form
  float Sum;
  float SquaredDev;        // sum of (sample - Mean)^2 at the last addition
  TypeArray<float> Samples;  // in order of arrival
};

// Sets the creator of type 11 in the factory's table.
void RegisterSValueStatSolids(TSolidCreators& types);
