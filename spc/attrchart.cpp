/*
 * Turns the attribute samples of one test into chart points, a centre line and control limits.
 * SetData binds the test, empties the lists and runs the CalcLimits of the concrete chart, which
 * fills them; samples left out are then reported. Charts that need the number inspected walk the
 * samples through ForCharted, so points and limits skip the same samples and stay in step.
 */
#include "spc/attrchart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "platform/diag/diagnostics.h"

namespace {
// Anything not above this counts as nothing inspected.
constexpr double NoneInspected = 1e-10;

// 3 sqrt(v), with a negative v (more defects than inspected) taken as 0.
double HalfWidth(double v) { return 3.0 * std::sqrt(std::max(0.0, v)); }
}  // namespace

TCounterChartData::TCounterChartData(TSpcTest* test, int type)
    : TControlChartData(type), Test(test) {}

void TCounterChartData::ClearLists() {
  CenterList.Clear();
  Points.Clear();
  LowerList.Clear();
  UpperList.Clear();
  Skipped = 0;
  LastError.clear();
}

void TCounterChartData::SetData(int /*n*/, TSpcTest* test) {
  if (test) Test = test;
  if (!Test) return;
  ClearLists();
  const int count = Test->Counts.GetCount();
  Points.ReInit(std::max(5, count), 0, 5, false);
  LowerList.ReInit(std::max(5, count), 0, 5, false);
  UpperList.ReInit(std::max(5, count), 0, 5, false);
  CalcLimits();
  if (Skipped > 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d sample(s) with nothing inspected left out of the chart.",
                  Skipped);
    LastError = buf;
    DiagWrite(GetTitle() + ": " + LastError);
  }
}

int TCounterChartData::AddSample(const TCount& sample) {
  if (!Test) {
    PError("Tests=0 ChartData error");
    return -1;
  }
  // The negated test refuses a NaN as well.
  if (!(sample.Inspected > NoneInspected)) {
    LastError = "A sample with nothing inspected is not added.";
    DiagWrite(GetTitle() + ": " + LastError);
    return -1;
  }
  return Test->AddCount(sample);
}

// Needs a bound test. Each walk adds to Skipped, so a chart that walks twice zeroes it in between,
// or a sample would be counted twice.
template <class F>
void TCounterChartData::ForCharted(F f) {
  for (int i = 0; i < Test->Counts.GetCount(); ++i) {
    const TCount& c = Test->Counts.At(i);
    if (!(c.Inspected > NoneInspected)) {
      ++Skipped;
      continue;
    }
    f(c);
  }
}

void TPChartData::CalcLimits() {
  double defects = 0.0, inspected = 0.0;
  ForCharted([&](const TCount& c) {
    Points.Add(c.Defects / c.Inspected);
    defects += c.Defects;
    inspected += c.Inspected;
  });
  const double p = inspected > 0.0 ? defects / inspected : 0.0;
  CenterList.Add(static_cast<float>(p));
  Skipped = 0;
  // This second walk needs the finished p. For 2 and 6 defects in 100 each, p is 0.04 and w about
  // 0.059, so the limits are 0 (cut off from -0.019) and 0.099.
  ForCharted([&](const TCount& c) {
    const double w = HalfWidth(p * (1.0 - p) / c.Inspected);
    LowerList.Add(static_cast<float>(std::clamp(p - w, 0.0, 1.0)));
    UpperList.Add(static_cast<float>(std::clamp(p + w, 0.0, 1.0)));
  });
}

void TPnChartData::CalcLimits() {
  double defects = 0.0, inspected = 0.0;
  int n = 0;
  ForCharted([&](const TCount& c) {
    Points.Add(c.Defects);
    defects += c.Defects;
    inspected += c.Inspected;
    ++n;
  });
  const double np = n > 0 ? defects / n : 0.0;
  const double p = inspected > 0.0 ? defects / inspected : 0.0;
  CenterList.Add(static_cast<float>(np));
  // One width serves all points: 4 and 6 defects in 50 each give np 5, p 0.1 and w about 6.36, so
  // the limits are 0 and 11.36.
  const double w = HalfWidth(np * (1.0 - p));
  for (int i = 0; i < n; ++i) {
    LowerList.Add(static_cast<float>(std::max(0.0, np - w)));
    UpperList.Add(static_cast<float>(np + w));
  }
}

void TCChartData::CalcLimits() {
  double defects = 0.0;
  // The number inspected plays no part here, so samples with nothing inspected count too.
  const int n = Test->Counts.GetCount();
  for (int i = 0; i < n; ++i) {
    Points.Add(Test->Counts.At(i).Defects);
    defects += Test->Counts.At(i).Defects;
  }
  const double c = n > 0 ? defects / n : 0.0;
  CenterList.Add(static_cast<float>(c));
  const double w = HalfWidth(c);
  for (int i = 0; i < n; ++i) {
    LowerList.Add(static_cast<float>(std::max(0.0, c - w)));
    UpperList.Add(static_cast<float>(c + w));
  }
}

void TUChartData::CalcLimits() {
  double defects = 0.0, inspected = 0.0;
  ForCharted([&](const TCount& c) {
    Points.Add(c.Defects / c.Inspected);
    defects += c.Defects;
    inspected += c.Inspected;
  });
  // Nothing inspected in total leaves no samples to chart: centre 0.
  const double u = inspected > 0.0 ? defects / inspected : 0.0;
  CenterList.Add(static_cast<float>(u));
  Skipped = 0;
  ForCharted([&](const TCount& c) {
    // More units narrow the limits: for u = 1, 9 inspected give 0 and 2, while 36 give 0.5 and
    // 1.5.
    const double w = HalfWidth(u / c.Inspected);
    LowerList.Add(static_cast<float>(std::max(0.0, u - w)));
    UpperList.Add(static_cast<float>(u + w));
  });
}

void TPoLaChartData::CalcLimits() {
  Points.Clear();
  CenterList.Clear();
  // ClearLists leaves the categories alone; without this a second calculation would append to the
  // old names and they would no longer match the totals.
  Categories.Clear();
  std::unordered_map<std::string, int> index;
  for (int i = 0; i < Test->Counts.GetCount(); ++i) {
    const TCount& c = Test->Counts.At(i);
    // The count before Add is the slot a new category is about to get. These slots hold only until
    // the sort below.
    auto [it, added] = index.try_emplace(c.Category, Categories.GetCount());
    if (added) {
      Categories.Add(c.Category);
      Points.Add(c.Defects);
    } else {
      Points.At(it->second) += c.Defects;
    }
  }
  // The exchange sort the system's charts were ordered by: for each i, any
  // later entry with a larger total is swapped in (equal totals stay).
  const int n = Points.GetCount();
  // Equal totals can still change places: A 3, B 3, C 5 comes out as C, B, A. A stable sort would
  // give another order.
  for (int i = 0; i + 1 < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (Points.At(j) > Points.At(i)) {
        std::swap(Points.At(i), Points.At(j));
        std::swap(Categories.At(i), Categories.At(j));
      }
}
