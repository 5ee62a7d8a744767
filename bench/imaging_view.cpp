// The image view at 1280 x 960: repainting the shown picture with 1,000
// features over it (the redraw after every new feature or mark), the same
// with the pick map refilled, and a new window rendered through an order-5
// calibration table and drawn (a zoom or pan).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "core/draw/pens.h"
#include "geometry/input/pointqueue.h"
#include "geometry/features/sline.h"
#include "geometry/base/solidmap.h"
#include "geometry/document/solidobj.h"
#include "geometry/features/spoint.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgview.h"
#include "imaging/tests/view_fixture.h"

namespace {

struct TScene {
  view_test::TAffineCamera cam;
  TImgTabVcl tab{nullptr};
  TSolidObjVcl obj{nullptr};
  TImgView view;

  // 1,000 features spread over the picture: a third each of measured
  // circles (12 points), lines and points.
  explicit TScene(int features) {
    InitSolidPens();
    cam.H = 960;
    view_test::Calibrate(tab.GetImgTabs().AddTable(), view_test::DiskPicture(1280, 960, 640, 480, 200), cam);
    TSolidObj* doc = obj.GetObj();
    for (int k = 0; k < features; ++k) {
      const double px = 40 + (k * 97) % 1200, py = 40 + (k * 61) % 880;
      double wx, wy, wx2, wy2;
      cam.ToWorld(px, py, wx, wy);
      cam.ToWorld(px + 30, py + 10, wx2, wy2);
      switch (k % 3) {
        case 0:
          doc->Add(view_test::MeasureEdge(cam, px, py, 15, 12).release());
          break;
        case 1:
          doc->Add(new TSLine(TSPoint(wx, wy, 0), TSPoint(wx2, wy2, 0)));
          break;
        default:
          doc->Add(new TSPoint(wx, wy, 0));
          break;
      }
    }
    view.SetViewSize(1280, 960);
    view.SetTabVcl(&tab);
    view.SetObjVcl(&obj);
  }
};

TScene& Scene() {
  static TScene scene(1000);
  return scene;
}

void BM_RepaintView1000Features(benchmark::State& state) {
  TScene& s = Scene();
  s.view.SetUseMap(false);
  for (auto _ : state) s.view.ShowDoc();
  state.SetItemsProcessed(state.iterations() * s.obj.GetObj()->GetCount());
}
BENCHMARK(BM_RepaintView1000Features)->Unit(benchmark::kMillisecond);

void BM_RepaintView1000FeaturesWithPickMap(benchmark::State& state) {
  TScene& s = Scene();
  s.view.SetUseMap(true);
  for (auto _ : state) s.view.ShowDoc();
  s.view.SetUseMap(false);
  state.SetItemsProcessed(state.iterations() * s.obj.GetObj()->GetCount());
}
BENCHMARK(BM_RepaintView1000FeaturesWithPickMap)->Unit(benchmark::kMillisecond);

// Without the feature numbers: what the labels cost.
void BM_RepaintView1000FeaturesNoNumbers(benchmark::State& state) {
  TScene& s = Scene();
  const int was = GetSolidDrawText();
  SetSolidDrawText(0);
  for (auto _ : state) s.view.ShowDoc();
  SetSolidDrawText(was);
  state.SetItemsProcessed(state.iterations() * s.obj.GetObj()->GetCount());
}
BENCHMARK(BM_RepaintView1000FeaturesNoNumbers)->Unit(benchmark::kMillisecond);

// The picture alone: what the features add to a repaint.
void BM_RepaintViewPictureOnly(benchmark::State& state) {
  static TScene empty(0);
  for (auto _ : state) empty.view.ShowDoc();
}
BENCHMARK(BM_RepaintViewPictureOnly)->Unit(benchmark::kMillisecond);

void BM_RenderNewWindow1000Features(benchmark::State& state) {
  TScene& s = Scene();
  const mTRect all = s.view.WorldWindow();
  int k = 0;
  for (auto _ : state) {
    // Alternate between two windows, as a pan back and forth.
    const float d = (k++ & 1) ? 0.5f : -0.5f;
    mTRect r(all.left + d, all.top, all.right + d, all.bottom);
    s.view.RestoreImgView(r, 1280, 960);
  }
  state.SetItemsProcessed(state.iterations() * 1280 * 960);
}
BENCHMARK(BM_RenderNewWindow1000Features)->Unit(benchmark::kMillisecond);

}  // namespace

// The canvas writes the feature numbers with Qt's fonts, which need the
// application object.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
