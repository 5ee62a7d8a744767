// A circle measured on a 2592 x 1944 camera picture through the measuring
// controller: the rectangle dragged on the measuring view, the preview of
// its contours, and the run that accepts the circle into the document.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "app/mapimgdoc.h"
#include "geometry/base/session.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "imaging/imgview.h"
#include "imaging/tests/view_fixture.h"

namespace {

// The drag must enclose the whole disc drawn into the picture, since each pass has to end with
// exactly one accepted circle. Calibration and view set-up happen once, outside the timed loop.
void BM_CircleFromDraggedRectangle(benchmark::State& state) {
  constexpr int W = 2592, H = 1944;
  ResetSession();
  view_test::TAffineCamera cam;
  cam.Deg = 0;
  cam.H = H;
  TImgTabVcl tab(nullptr);
  TSolidObjVcl obj(nullptr);
  TImgView view;
  view.SetViewSize(W, H);
  view_test::Calibrate(tab.GetImgTabs().AddTable(), view_test::DiskPicture(W, H, 1296.3f, 972.6f, 400), cam);
  view.SetTabVcl(&tab);
  view.SetObjVcl(&obj);
  {
    // The inner block destroys the document before the session is reset and before the view, table
    // and object control it points to.
    TMapImgDocVCL doc(nullptr);
    doc.SetObjVcl(&obj);
    doc.SetIMEAVcl(&view);
    doc.SetImgTabVcl(&tab);
    doc.SetThreshold(120);
    doc.SetInputMethod(imImageCircle);
    // The corners are given in plane coordinates, (50, 21) here and (100, 68.5) for b, and
    // converted once to view points.
    const TPoint a = view.T2DToScr(TPoint2D(10 + 0.05f * 800, -4 + 0.05f * 500));
    const TPoint b = view.T2DToScr(TPoint2D(10 + 0.05f * 1800, -4 + 0.05f * 1450));
    for (auto _ : state) {
      doc.MouseDown(mbLeft, ssLeft, a.x, a.y);
      doc.MouseMove(ssLeft, b.x, b.y);
      doc.MouseUp(mbLeft, 0, b.x, b.y);
      doc.ImgRun();
      // The check and the clearing are not timed. DeleteAll empties the document again, otherwise
      // the count of 1 would fail from the second pass on.
      state.PauseTiming();
      if (obj.GetItemNo() != 1) state.SkipWithError("no circle was accepted");
      doc.DeleteAll();
      state.ResumeTiming();
    }
  }
  ResetSession();
}
BENCHMARK(BM_CircleFromDraggedRectangle)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already set in the environment. It has to run before
  // QApplication, which reads the variable.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
