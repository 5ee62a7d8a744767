#pragma once
// Shared by the SPC component and view tests: a measured-object component
// whose document holds features of given values, and an SPC component
// linked to it.
#include <string>
#include <utility>
#include <vector>

#include "geometry/tests/feature_fixture.h"
#include "geometry/vcl/solidobjvcl.h"
#include "spc/vcl/prgspcvcl.h"

namespace spc_widget_test {

// A feature of the given (name, value) pairs.
class TValueSolid : public TSolid {
 public:
  explicit TValueSolid(std::vector<std::pair<std::string, float>> values) : FValues(std::move(values)) {}
  int GetType() override { return siPOINT; }
  int GetValueCount() override { return static_cast<int>(FValues.size()); }
  std::string GetValueName(int i) override {
    return i >= 0 && i < GetValueCount() ? FValues[size_t(i)].first : std::string();
  }
  long double GetValue(int i) override { return i >= 0 && i < GetValueCount() ? FValues[size_t(i)].second : 0; }
  TSolid* Clone() override { return new TValueSolid(*this); }

 private:
  std::vector<std::pair<std::string, float>> FValues;
};

// Features with the values (a, b, ...) of their value lists.
inline TValueSolid* ValueFeature(std::vector<float> values) {
  std::vector<std::pair<std::string, float>> named;
  for (size_t i = 0; i < values.size(); ++i) named.push_back({std::string(1, char('a' + i)), values[i]});
  return new TValueSolid(named);
}

struct TSpcDocument {
  TSpcDocument() : objVcl(nullptr), spc(nullptr) {
    feature_test::ResetFeatureState();
    spc.SetObjVcl(&objVcl);
  }
  ~TSpcDocument() { feature_test::ResetFeatureState(); }
  TSolidObj& Doc() { return *objVcl.GetObj(); }
  // Appends a measured feature and hands it to the SPC component as the
  // main window does with every accepted feature.
  void Measure(std::vector<float> values) {
    Doc().Add(ValueFeature(std::move(values)));
    spc.AddSpcTest(-1);
  }
  // Codes (position, value number) bound to features of those names, the
  // period set first.
  void Bind(int period, const std::vector<std::pair<int, int>>& codes, float nominal = 10.0f,
            float upper = 10.5f, float lower = 9.5f) {
    spc.GetSpcPrg()->Period = period;
    for (const auto& [obj, msg] : codes) {
      TSpcTest t("T" + std::to_string(obj) + "_" + std::to_string(msg),
                 TFeature("T" + std::to_string(obj) + "_" + std::to_string(msg), nominal, upper, lower, 1));
      t.Feature.Decimals = 3;
      spc.GetSpcPrg()->AddCode(TSpcCode(obj, msg).GetValue(), t);
    }
  }
  TSolidObjVcl objVcl;
  TPrgSpcVcl spc;
};

}  // namespace spc_widget_test
