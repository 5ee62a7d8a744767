// The measurement document at the size of a busy part: 1,000 features
// drawn onto a 1280 x 960 view, entered into its pick map, saved and loaded.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include <cmath>
#include <sstream>
#include <string>

#include "core/draw/pens.h"
#include "core/draw/projection.h"
#include "core/maths/transform.h"
#include "core/draw/worldcanvas.h"
#include "geometry/input/pointqueue.h"
#include "geometry/base/solidmap.h"
#include "geometry/document/solidobj.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/graphics.h"

namespace {

constexpr int Width = 1280, Height = 960;

// Lines and circles of 12 points each, spread over a 400 x 300 mm plate.
void Fill(TSolidObj& doc, int features) {
  EnableCoreErrors(false);
  for (int i = 0; i < features; ++i) {
    const float x = static_cast<float>(i % 40) * 10.0f, y = static_cast<float>(i / 40) * 12.0f;
    if (i % 2) {
      PushInputPoint(x, y, 0);
      PushInputPoint(x + 8, y + 3, 0);
      doc.MeasureSolid(siLINE, false);
    } else {
      for (int k = 0; k < 12; ++k) {
        const double a = k * 2 * M_PI / 12;
        PushInputPoint(x + 4 + 3 * static_cast<float>(std::cos(a)),
                       y + 4 + 3 * static_cast<float>(std::sin(a)), 0);
      }
      doc.MeasureSolid(siLEASTCIRCLE, false);
    }
  }
  EnableCoreErrors(true);
}

struct TScene {
  TScene() {
    InitSolidPens();
    Fill(doc, 1000);
    view.SetScreenRect(0, 0, Width - 1, Height - 1);
    view.SetWorldRect(-10, -10, 420, 315);
  }
  TSolidObj doc;
  TG3DMat view;
};

TScene& Scene() {
  static TScene scene;
  return scene;
}

void BM_DrawDocument(benchmark::State& state) {
  TScene& s = Scene();
  TBitmap bitmap;
  bitmap.SetSize(Width, Height);
  TWorldCanvas canvas(bitmap.Canvas(), &s.view);
  for (auto _ : state) {
    s.doc.Draw(&canvas);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * s.doc.GetCount());
}
BENCHMARK(BM_DrawDocument)->Unit(benchmark::kMillisecond);

void BM_RebuildPickMap(benchmark::State& state) {
  TScene& s = Scene();
  TSolidMap map(Height, Width, &s.view);
  for (auto _ : state) {
    map.Clear();
    s.doc.DrawMap(&map);
    benchmark::DoNotOptimize(map.FindSolid(TPoint(Width / 2, Height / 2)));
  }
  state.SetItemsProcessed(state.iterations() * s.doc.GetCount());
}
BENCHMARK(BM_RebuildPickMap)->Unit(benchmark::kMillisecond);

// Argument 1: the document is held in a turned and moved coordinate system,
// so every feature is written through a transformed copy.
void BM_SaveDocument(benchmark::State& state) {
  TScene& s = Scene();
  TSolidObj doc(s.doc);
  if (state.range(0)) doc.Transform(MatrixRotateZ(0.5f) * MatrixTranslate(-20, 5, 0));
  for (auto _ : state) {
    std::ostringstream os;
    benchmark::DoNotOptimize(doc.Save(os));
  }
  state.SetItemsProcessed(state.iterations() * doc.GetCount());
}
BENCHMARK(BM_SaveDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadDocument(benchmark::State& state) {
  TScene& s = Scene();
  std::ostringstream os;
  s.doc.Save(os);
  const std::string body = os.str();
  EnableCoreErrors(false);
  for (auto _ : state) {
    TSolidObj doc;
    std::istringstream is(body);
    benchmark::DoNotOptimize(doc.Load(is));
  }
  EnableCoreErrors(true);
  state.SetItemsProcessed(state.iterations() * s.doc.GetCount());
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

}  // namespace

// The canvas writes the feature numbers with Qt's fonts, which need the
// application object.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
