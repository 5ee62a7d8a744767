// The 3D view on the X server: a document drawn in each preset view and its
// features found on the picture, the background colour, the mouse rotation,
// the saved and printed pictures.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "app/opengl3d.h"
#include "geometry/base/session.h"
#include "core/draw/gltext.h"
#include "core/draw/pens.h"
#include "core/maths/transform.h"
#include "geometry/features/axiscursor.h"
#include "geometry/input/pointqueue.h"
#include "geometry/document/solidobj.h"
#include "geometry/vcl/solidobjvcl.h"
#include "platform/events/events.h"

namespace {

constexpr int W = 320, H = 240;

bool Bluish(QRgb p) { return qBlue(p) > 90 && qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 60; }

// Pixels of the feature colour within d of (x, y), y counted from the top.
int BluishNear(const QImage& img, int x, int y, int d) {
  int n = 0;
  for (int j = std::max(0, y - d); j <= std::min(img.height() - 1, y + d); ++j)
    for (int i = std::max(0, x - d); i <= std::min(img.width() - 1, x + d); ++i)
      n += Bluish(img.pixel(i, j));
  return n;
}

class OpenGL3D : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (xvfb-run)";
    InitSolidPens();
    cursor = AxisCursorSwitch;
    AxisCursorSwitch = 0;
    solids = std::make_unique<TSolidObjVcl>(nullptr);
    view = std::make_unique<TOpenGLObj>();
    view->resize(W, H);
    view->SetColor(clWhite);
    view->SetColorUsedForBackground(true);
    view->SetSolidObj(solids.get());
    view->show();
    for (int i = 0; i < 50 && !view->isValid(); ++i) ProcessMessages();
  }
  void TearDown() override {
    view.reset();
    solids.reset();
    AxisCursorSwitch = cursor;
  }

  void Measure(int type, std::initializer_list<TPoint3D> points) {
    for (const TPoint3D& p : points) PushInputPoint(p.x, p.y, p.z);
    ASSERT_NE(solids->InputSolid(type, 0), nullptr) << type;
  }

  // A line, a circle in the XY plane and a sphere off the box's centre.
  void MakeDocument() {
    Measure(siLINE, {TPoint3D(-50, -40, 0), TPoint3D(50, -40, 0)});
    Measure(siLEASTCIRCLE, {TPoint3D(30, 0, 0), TPoint3D(0, 30, 0), TPoint3D(-30, 0, 0),
                            TPoint3D(0, -30, 0)});
    const float r = 12;
    Measure(siSPHERE, {TPoint3D(Sphere.x + r, Sphere.y, Sphere.z),
                       TPoint3D(Sphere.x - r, Sphere.y, Sphere.z),
                       TPoint3D(Sphere.x, Sphere.y + r, Sphere.z),
                       TPoint3D(Sphere.x, Sphere.y - r, Sphere.z),
                       TPoint3D(Sphere.x, Sphere.y, Sphere.z + r),
                       TPoint3D(Sphere.x, Sphere.y, Sphere.z - r)});
  }

  // Where the view puts a world point: turned about the box centre by the
  // preset's rotation, then through the orthographic range of the drawing.
  QPoint Expected(const TPoint3D& p, int kind) {
    TSolidObj* doc = solids->GetObj();
    const TPoint3D A = doc->GetMaxCorner(), B = doc->GetMinCorner();
    const TPoint3D m((A.x + B.x) / 2, (A.y + B.y) / 2, (A.z + B.z) / 2);
    const TPoint3D q = TransformPoint(TPoint3D(p.x - m.x, p.y - m.y, p.z - m.z),
                                      TransposeOf(MatrixViewKind(static_cast<KindFig3D>(kind))));
    double left, bottom, pw, ph;
    view->GetProjection(&left, &bottom, &pw, &ph);
    const double sx = (q.x - left) / pw * W, sy = (q.y - bottom) / ph * H;
    return QPoint(static_cast<int>(std::floor(sx)), H - 1 - static_cast<int>(std::floor(sy)));
  }

  const TPoint3D Sphere{60, 40, 10};
  std::unique_ptr<TSolidObjVcl> solids;
  std::unique_ptr<TOpenGLObj> view;
  int cursor = 0;
};

TEST_F(OpenGL3D, EveryPresetViewShowsTheFeaturesWhereTheViewTurnsThem) {
  MakeDocument();
  for (int kind = Front; kind <= Equal2D; ++kind) {
    view->SetFigKind(kind);
    const QImage img = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(img.size(), QSize(W, H));
    if (kind == Equal2A) img.save(QString(MESKORA_BINARY_DIR) + "/app/opengl3d_equal2a.png");
    if (kind == Top) img.save(QString(MESKORA_BINARY_DIR) + "/app/opengl3d_top.png");
    // The filled sphere covers its turned centre in every view.
    const QPoint s = Expected(Sphere, kind);
    // (Its centre point and the highlight are not blue: most of the box is.)
    EXPECT_GT(BluishNear(img, s.x(), s.y(), 4), 40) << "kind " << kind << " at " << s.x() << ","
                                                    << s.y();
    // The corners stay background.
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255)) << kind;
    EXPECT_EQ(img.pixel(W - 1, H - 1), qRgb(255, 255, 255)) << kind;
  }
}

TEST_F(OpenGL3D, TopViewShowsLineAndCircleAndNothingInsideTheCircle) {
  MakeDocument();
  view->SetFigKind(Top);
  const QImage img = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  for (float x : {-40.0f, 0.0f, 40.0f}) {
    const QPoint p = Expected(TPoint3D(x, -40, 0), Top);
    EXPECT_GT(BluishNear(img, p.x(), p.y(), 1), 0) << "line at " << x;
  }
  const float c = 30 / std::sqrt(2.0f);
  for (const TPoint3D& q : {TPoint3D(c, c, 0), TPoint3D(-c, -c, 0), TPoint3D(-c, c, 0)}) {
    const QPoint p = Expected(q, Top);
    EXPECT_GT(BluishNear(img, p.x(), p.y(), 2), 0) << "circle at " << q.x << "," << q.y;
  }
  const QPoint inside = Expected(TPoint3D(8, 8, 0), Top);
  EXPECT_EQ(BluishNear(img, inside.x(), inside.y(), 3), 0);
}

// The bitmap-font lists are made with the view's context and go with the view.
TEST_F(OpenGL3D, FontListsLiveAsLongAsTheView) {
  view->grabFramebuffer();
  EXPECT_NE(GLFontFirstList(), 0u);
  view.reset();
  EXPECT_EQ(GLFontFirstList(), 0u);
}

TEST_F(OpenGL3D, ProjectionFitsTheBoxWhateverTheShape) {
  // No features: the document's own box still gives a range.
  view->grabFramebuffer();
  double left, bottom, pw, ph;
  view->GetProjection(&left, &bottom, &pw, &ph);
  TSolidObj* doc = solids->GetObj();
  const TPoint3D A = doc->GetMaxCorner(), B = doc->GetMinCorner();
  const double s = 0.75 * std::max(A.x - B.x, A.y - B.y);
  ASSERT_GT(s, 0);
  // Wider than high: the vertical range is 1.5 x the larger size.
  EXPECT_DOUBLE_EQ(ph, 2 * s);
  EXPECT_DOUBLE_EQ(pw, 2 * s * W / H);
  EXPECT_DOUBLE_EQ(bottom, -s);
  view->resize(100, 200);
  view->grabFramebuffer();
  view->GetProjection(&left, &bottom, &pw, &ph);
  EXPECT_DOUBLE_EQ(pw, 2 * s);
  EXPECT_DOUBLE_EQ(ph, 2 * s * 2);
  float fx, fy, fw, fh;
  view->GetDrawFrame(&fx, &fy, &fw, &fh);
  EXPECT_EQ(fx, B.x);
  EXPECT_EQ(fw, A.x - B.x);
}

// The background through repeated paints: a colour taken from the control
// or from the GL clear colour keeps its exact value; white stays white.
TEST_F(OpenGL3D, BackgroundKeepsItsColourThroughEveryPaint) {
  struct Case {
    bool useColor;
    TColor color;
    float clear;  // the clear colour the init hook sets, -1 none
    TColor expect;
  };
  const Case cases[] = {
      {true, clWhite, -1, clWhite},
      {true, RGB(10, 200, 30), -1, RGB(10, 200, 30)},
      {true, RGB(1, 128, 254), -1, RGB(1, 128, 254)},
      {false, clBtnFace, 1.0f, clWhite},
      {false, clBtnFace, 0.5f, RGB(128, 128, 128)},
  };
  for (const Case& c : cases) {
    auto v = std::make_unique<TMyOpenGL>();
    v->resize(40, 30);
    v->SetColorUsedForBackground(c.useColor);
    v->SetColor(c.color);
    if (c.clear >= 0)
      v->OnGLInit = [&](TMyOpenGL*) { glClearColor(c.clear, c.clear, c.clear, 1.0f); };
    v->show();
    QImage img;
    for (int k = 0; k < 3; ++k) img = v->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const TColor e = c.expect;
    EXPECT_EQ(v->GetColor(), e) << std::hex << c.color << " clear " << c.clear;
    EXPECT_EQ(img.pixel(20, 15), qRgb(GetRValue(e), GetGValue(e), GetBValue(e)))
        << std::hex << c.color << " clear " << c.clear;
  }
}

TEST_F(OpenGL3D, RightDragTurnsOneDegreePerPixelAboutTheCrossAxis) {
  auto send = [&](QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
    QMouseEvent e(t, QPointF(p), view->mapToGlobal(QPointF(p)), b, bs, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &e);
  };
  // The left button gives focus but no rotation.
  send(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(view->IsRotating());
  send(QEvent::MouseMove, {60, 50}, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {60, 50}, Qt::LeftButton, Qt::NoButton);
  TMatrix expect(4, 4);
  expect.Identity();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(view->GetRotation()[i][j], expect[i][j]);

  struct Step {
    QPoint to;
    TPoint3D axis;
    float degrees;
  };
  // (3, 4) pixels: 5 degrees about the normalised axis; then one pixel: 1 degree.
  const Step steps[] = {{{103, 104}, TPoint3D(0.8f, 0.6f, 0), 5}, {{103, 105}, TPoint3D(1, 0, 0), 1}};
  send(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
  EXPECT_TRUE(view->IsRotating());
  for (const Step& s : steps) {
    send(QEvent::MouseMove, s.to, Qt::NoButton, Qt::RightButton);
    expect = expect * TransposeOf(MatrixRotateAxis(s.axis, static_cast<float>(s.degrees * M_PI / 180)));
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(view->GetRotation()[i][j], expect[i][j], 1e-6);
  send(QEvent::MouseButtonRelease, {103, 105}, Qt::RightButton, Qt::NoButton);
  EXPECT_FALSE(view->IsRotating());
  // A preset replaces the dragged rotation; kinds past the last are ignored.
  view->SetFigKind(Left);
  view->SetFigKind(fgMax);
  EXPECT_EQ(view->GetFigKind(), Left);
  const TMatrix left = TransposeOf(MatrixViewKind(Left));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(view->GetRotation()[i][j], left[i][j]);
}

TEST_F(OpenGL3D, PictureIsSavedAsJpegOnlyForJpegNames) {
  MakeDocument();
  view->SetFigKind(Top);
  QTemporaryDir dir;
  struct Case {
    const char* name;
    bool jpeg;
  };
  for (const Case& c : {Case{"a.jpg", true}, Case{"b.JPEG", true}, Case{"c.Jpg", true},
                        Case{"d.bmp", false}, Case{"e.png", false}, Case{"f", false}}) {
    const std::string path = dir.filePath(c.name).toStdString();
    ASSERT_TRUE(view->SaveToFile(path)) << c.name;
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
    const QByteArray head = f.read(2);
    EXPECT_EQ(head, c.jpeg ? QByteArray("\xFF\xD8") : QByteArray("BM")) << c.name;
    // The saved picture is the view's: the sphere where the view shows it.
    const QImage back(QString::fromStdString(path), c.jpeg ? "JPG" : "BMP");
    ASSERT_EQ(back.size(), QSize(W, H)) << c.name;
    const QPoint s = Expected(Sphere, Top);
    EXPECT_GT(BluishNear(back.convertToFormat(QImage::Format_RGB32), s.x(), s.y(), 4), 40) << c.name;
  }
}

TEST_F(OpenGL3D, PrintedPageCarriesThePicture) {
  MakeDocument();
  view->SetFigKind(Top);
  view->SetPixelsPerInch(96);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("view.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setFullPage(true);
  ASSERT_TRUE(view->Print(&printer));
  QProcess p;
  p.start("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, dir.filePath("page")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QImage page(dir.filePath("page.png"));
  ASSERT_FALSE(page.isNull());
  // Proportional: printed at the screen's size, so at 96 dpi the picture
  // lies in the page's top-left W x H pixels.
  const QPoint s = Expected(Sphere, Top);
  EXPECT_GT(BluishNear(page.convertToFormat(QImage::Format_RGB32), s.x(), s.y(), 4), 40);
  EXPECT_EQ(BluishNear(page.convertToFormat(QImage::Format_RGB32), W + 40, H + 40, 20), 0);
}

}  // namespace
