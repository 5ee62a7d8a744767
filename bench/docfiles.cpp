// Saving and opening a measurement document of 1,000 features (points,
// lines and circles) through its .mea file, header and all.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "geometry/document/docfiles.h"
#include "geometry/features/skeycircle.h"
#include "geometry/features/sline.h"
#include "geometry/features/spoint.h"

namespace {

// The kinds take turns by i % 3, so 1,000 features are 334 points, 333 lines and 333 circles. The
// features are handed over by pointer and not deleted here.
void FillDocument(TMeaFile& file, int n) {
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i), y = static_cast<float>(i % 37);
    switch (i % 3) {
      case 0:
        file.SolidObj.Add(new TSPoint(x, y, 1));
        break;
      case 1:
        file.SolidObj.Add(new TSLine(TSPoint(x, y, 0), TSPoint(x + 5, y - 2, 0)));
        break;
      default: {
        auto* c = new TSCircle();
        c->Centre = TPoint3D(x, y, 0);
        // The radii run from 2.5 to 6.5 in steps of 1; i = 2 gives 4.5.
        c->Radius = 2.5f + i % 5;
        c->UpdateForm();
        file.SolidObj.Add(c);
        break;
      }
    }
  }
  file.FormData.SetField(TFormData::fdCompany, "精密量測股份有限公司");
  file.FormData.SetField(TFormData::fdPartNo, "P-001");
}

class TTempFolder {
 public:
  TTempFolder() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/meskora_bench_XXXXXX";
    if (mkdtemp(tmpl)) FPath = tmpl;
  }
  ~TTempFolder() {
    std::error_code ec;
    // The ec overload reports a failed removal without throwing, which matters in a destructor.
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  std::string File(const char* name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

void BM_SaveDocument(benchmark::State& state) {
  TTempFolder dir;
  TMeaFile file;
  FillDocument(file, static_cast<int>(state.range(0)));
  const std::string path = dir.File("doc.mea");
  for (auto _ : state)
    if (file.Save(path.c_str()) != 1) state.SkipWithError(file.GetLastError().c_str());
  // Items are features, not files: one save of 1,000 features counts as 1,000.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveDocument)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadDocument(benchmark::State& state) {
  TTempFolder dir;
  const std::string path = dir.File("doc.mea");
  {
    // The writing object ends with this block, so the features counted below can only come from
    // the file.
    TMeaFile file;
    FillDocument(file, static_cast<int>(state.range(0)));
    if (file.Save(path.c_str()) != 1) state.SkipWithError(file.GetLastError().c_str());
  }
  TMeaFile file;
  for (auto _ : state) {
    // The same object is loaded again in every pass. Comparing the count also catches a load that
    // adds to the features already there, which would give 2,000 on the second pass.
    if (file.Load(path.c_str()) != 1 || file.SolidObj.GetCount() != state.range(0))
      state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadDocument)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
