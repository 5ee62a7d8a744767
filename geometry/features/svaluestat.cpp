#include "geometry/features/svaluestat.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "geometry/features/sarc.h"
#include "geometry/features/scircle.h"
#include "geometry/features/sline.h"
#include "geometry/base/solidcreators.h"
#include "platform/strings/strings.h"
#include "platform/text/big5.h"

namespace {

std::size_t Utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

// The title as the record holds it: Big5, cut between characters to fit
// the field with its NUL; a character Big5 cannot hold becomes "?".
std::string TitleToBig5(const std::string& utf8) {
  const std::size_t room = SumNameBytes - 1;
  if (auto whole = Utf8ToBig5Cut(utf8, room)) return *whole;
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n =
        std::min(Utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    const auto conv = Utf8ToBig5(std::string_view(utf8).substr(i, n));
    i += n;
    const std::string b = conv ? *conv : std::string("?");
    if (bytes.size() + b.size() > room) break;
    bytes += b;
  }
  return bytes;
}

// The title field back to UTF-8. Bytes that are no Big5 become "?", so a
// title from elsewhere never stops a document from being read.
std::string TitleFromBig5(const char* field) {
  if (auto text = ReadBig5Field(field, SumNameBytes)) return *text;
  const std::size_t n = strnlen(field, SumNameBytes);
  const auto* s = reinterpret_cast<const unsigned char*>(field);
  std::string out;
  for (std::size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      out += static_cast<char>(s[i++]);
      continue;
    }
    if (i + 1 >= n) break;  // a lead byte cut off at the end
    const unsigned char t = s[i + 1];
    const bool trail = (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE);
    if (!trail) {
      out += '?';
      ++i;
      continue;
    }
    const auto ch = Big5ToUtf8(std::string_view(field + i, 2));
    out += ch ? *ch : std::string("?");
    i += 2;
  }
  return out;
}

// The quantity a statistics of the given type collects from f.
float SampleOf(TSolid* f, int type) {
  switch (type) {
    case siCIRCLE:
    case siLEASTCIRCLE:
      if (auto* c = dynamic_cast<TSCircle*>(f)) return c->Radius;
      return 0.0f;
    case siLINE:
      if (auto* l = dynamic_cast<TSLine*>(f)) return l->Length;
      return 0.0f;
    case siARC:
      if (auto* a = dynamic_cast<TSArc*>(f)) return a->Sweep.GetValue() * a->Radius;
      return 0.0f;
    default:
      return 0.0f;
  }
}

}  // namespace

TSSum::TSSum()
    : Count(0),
      SampleType(0),
      Max(-1e20f),
      Min(1e20f),
      Mean(0.0f),
      StdDev(0.0f),
      Sum(0.0f),
      SquaredDev(0.0f),
      Samples(1, 0, 1) {}

TSSum::~TSSum() = default;

int TSSum::GetType() { return siSUM; }

std::string TSSum::GetValueText(int i) {
  if (i < 0) return std::string();
  return BaseValueText(i);
}

std::string TSSum::GetValueName(int i) {
  if (i < 0 || i >= GetValueCount()) return std::string();
  return LoadStr(9430 + i);
}

std::string TSSum::GetValueFormat(int i) {
  switch (i) {
    case 0: return "%.0f";
    case 4: return "%+.5f";
    default: return SharedValueFormat();
  }
}

long double TSSum::GetValue(int i) {
  switch (i) {
    case 0: return Count;
    case 1: return Max;
    case 2: return Min;
    case 3: return Mean;
    case 4: return StdDev;
    default: return 0;
  }
}

int TSSum::GetValueCount() { return 5; }

TSolid* TSSum::Clone() { return new TSSum(*this); }

int TSSum::AddSample(TSolid* f) {
  if (!f || f->GetType() != SampleType) return 0;
  const float v = SampleOf(f, SampleType);
  if (v == 0.0f || std::isnan(v)) return 1;
  // The record counts in 16 bits: one more sample could not be stored.
  if (Count >= MaxSumSamples) return 0;
  if (Samples.Add(v) == 0) return 0;
  ++Count;
  if (!(Max >= v)) Max = v;
  if (Min > v) Min = v;
  // Sum, mean and spread over every sample in double: a float running
  // total carries the rounding of every addition into the mean.
  const float* s = Samples.GetItems();
  const int n = Samples.GetCount();
  double sum = 0.0;
  for (int k = 0; k < n; ++k) sum += s[k];
  const double mean = sum / n;
  Sum = static_cast<float>(sum);
  Mean = static_cast<float>(mean);
  double dev = 0.0;
  for (int k = 0; k < n; ++k) {
    const double d = static_cast<double>(s[k]) - mean;
    dev += d * d;
  }
  SquaredDev = static_cast<float>(dev);
  if (SquaredDev != 0.0f) StdDev = static_cast<float>(std::sqrt(dev / n));
  return 1;
}

int TSSum::Save(std::ostream& os) {
  const int n = Samples.GetCount();
  // The count field must describe the samples that follow it.
  if (n != Count) return 0;
  if (TSolid::Save(os) != 1) return 0;
  char field[SumNameBytes] = {};
  const std::string title = TitleToBig5(Name);
  std::memcpy(field, title.data(), title.size());
  os.write(field, SumNameBytes);
  RecWriteI16(os, SampleType);
  RecWriteI16(os, Count);
  for (float v : {Max, Min, Mean, StdDev, Sum, SquaredDev}) RecWriteF32(os, v);
  const float* s = Samples.GetItems();
  for (int k = 0; k < n; ++k) RecWriteF32(os, s[k]);
  return os ? 1 : 0;
}

int TSSum::Load(std::istream& is) {
  TSolid header;
  char field[SumNameBytes];
  int16_t type = 0, count = 0;
  float stats[6];
  if (header.Load(is) != 1) return 0;
  if (!is.read(field, SumNameBytes)) return 0;
  if (!RecReadI16(is, type) || !RecReadI16(is, count)) return 0;
  for (float& v : stats)
    if (!RecReadF32(is, v)) return 0;
  if (!RecCountFits(is, count, 4, MaxSumSamples)) return 0;
  TypeArray<float> samples(1, 0, 1);
  for (int k = 0; k < count; ++k) {
    float v = 0.0f;
    if (!RecReadF32(is, v) || samples.Add(v) == 0) return 0;
  }
  LengthUnit = header.LengthUnit;
  DecimalDegrees = header.DecimalDegrees;
  Name = TitleFromBig5(field);
  SampleType = type;
  Count = count;
  Max = stats[0], Min = stats[1], Mean = stats[2];
  StdDev = stats[3], Sum = stats[4], SquaredDev = stats[5];
  Samples = samples;
  return 1;
}

int TSSum::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  const long double f = UnitFactor(LengthUnit, unit);
  if (f != 1.0L) {
    auto scale = [f](float& v) { v = static_cast<float>(v * f); };
    scale(Max);
    scale(Min);
    scale(Mean);
    scale(StdDev);
    scale(Sum);
    // A sum of squares: the factor twice, so that it stays the square of
    // the deviations it sums.
    SquaredDev = static_cast<float>(SquaredDev * f * f);
    float* s = Samples.GetItems();
    for (int k = 0; k < Samples.GetCount(); ++k) scale(s[k]);
  }
  return TSolid::SetUnit(unit, decimalDegrees);
}

void RegisterSValueStatSolids(TSolidCreators& types) {
  types.Set(siSUM, [](int) -> TSolid* { return new TSSum(); });
}
