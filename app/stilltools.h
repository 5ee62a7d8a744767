#pragma once
// TStillTools: the measuring controller's tools on the still picture of the
// measuring view. The rectangle, line, pattern and click tools find image
// objects (through the shared finder), move their points onto the edges
// between pixels and queue them; the mouse of the measuring view and of the
// overview drives them, zooms and drags the world window, and turns a
// dragged length into a scale correction. Its state: the rubber band, the
// work rectangle of the last tool and the refined points of the objects.
#include <vector>

#include "core/image/pointlist.h"
#include "core/maths/point.h"
#include "geometry/base/solid.h"

class TDocToolContext;
class TImageFinder;
class TImgPic;
class TImgView;

// What the joining command says in whole-object mode.
extern const char* const kWholeModeImageInputText;

class TStillTools {
 public:
  TStillTools(TDocToolContext& context, TImageFinder& finder);

  // ---- finding on the measuring view's picture (world rectangles)
  bool ImgProcess(float x1, float y1, float x2, float y2);
  bool ImgProcessPart(float x1, float y1, float x2, float y2);
  bool ImgProcessLine(float x1, float y1, float x2, float y2);
  // The same, the rectangle (or line) kept as the work rectangle for ImgRun.
  bool ImgSizeSet(float x1, float y1, float x2, float y2);
  bool ImgSizeSetPart(float x1, float y1, float x2, float y2);
  bool ImgSetLine(float x1, float y1, float x2, float y2);
  void ImgPointSet(float x, float y);
  // The current tool on the work rectangle (or point).
  bool ImgRun();
  bool ImgRunTest();
  // With parts: the feature from the points queued so far; in whole-object
  // mode nothing to join, which the operator is told.
  bool ImgPartInput();
  // The objects drawn on the measuring view and the preview.
  void DrawRGBObjects();

  // ---- points from image objects
  bool RGBPointsInput(tagSolidID type);
  int PushRGBObject(TRGBObject& object);

  // ---- the tools: 1 when they ran
  int ICircle(float x1, float y1, float x2, float y2);
  int IArc(float x1, float y1, float x2, float y2);
  int IBSpline(float x1, float y1, float x2, float y2);
  int IBSplinePart(float x1, float y1, float x2, float y2);
  int ILeastLine(float x1, float y1, float x2, float y2);
  int ILeastLineLeft(float x1, float y1, float x2, float y2);
  int ILeastLineRight(float x1, float y1, float x2, float y2);
  int ILinePoint(float x1, float y1, float x2, float y2);
  int IRectangle(float x1, float y1, float x2, float y2);
  int IRectangle1(float x1, float y1, float x2, float y2);
  int ICircle1(float x1, float y1, float x2, float y2);
  int IImageCircle(float x, float y);
  int IImageBSpline(float x, float y);

  // ---- mouse of the measuring view and of the overview
  void MouseDown(int button, unsigned shift, int x, int y);
  void MouseMove(unsigned shift, int x, int y);
  void MouseUp(int button, unsigned shift, int x, int y);
  void MouseDown1(int button, unsigned shift, int x, int y);
  void MouseMove1(unsigned shift, int x, int y);
  void MouseUp1(int button, unsigned shift, int x, int y);

 private:
  bool ProcessRect(float x1, float y1, float x2, float y2, bool part);
  int RectTool(float x1, float y1, float x2, float y2, bool part, tagSolidID type, int code);
  int PatternTool(float x1, float y1, float x2, float y2, int kind, int code);
  int ClickTool(bool curve, float x, float y);
  void ScaleCorrection(bool horizontal, int x, int y);
  void ClickProcess(bool curve, int x, int y);
  void BandFromTo(int x, int y);

  // The world positions of the image objects' points, moved onto their
  // edges between pixels; object by object, point by point. A point whose
  // pixel no longer matches, or of objects found since, is taken as it is.
  struct TFinePoint {
    int ix, iy;
    bool ok;
    TPoint2D world;
  };
  void RefineObjectEdges(const TImgPic* pic);
  bool RefineToWorld(const TImgPic* pic, double sx, double sy, double dx, double dy, TPoint2D& world,
                     int across = 1);
  bool FinePoint(const TRGBObject& object, int k, TPoint2D& world) const;
  void ClearFine();
  TImgView* View() const;

  TDocToolContext& FContext;
  TImageFinder& FFinder;
  std::vector<std::vector<TFinePoint>> FRGBFine;
  unsigned FFineGeneration = 0;  // of the finder's objects they belong to
  float FWorkX1 = 0, FWorkY1 = 0, FWorkX2 = 0, FWorkY2 = 0;
  float FWorkX = 0, FWorkY = 0;
  int FBandStartX = 0, FBandStartY = 0, FBandEndX = 0, FBandEndY = 0;
  int FBandX = 0, FBandY = 0, FBandW = 0, FBandH = 0;
  bool FBandOpen = false;
};
