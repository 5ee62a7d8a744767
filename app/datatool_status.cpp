// The main window's pointer, status display and component events: where
// the operator points and where the stage is, and the buttons, edits and
// lamp kept in step with the controller, the readout and the SPC views.
#include "app/datatool.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>
#include <cstdio>

#include "app/datatool_links.h"
#include "app/led.h"
#include "app/mapimgdoc.h"
#include "app/objtree.h"
#include "app/opengl3d.h"
#include "core/draw/pens.h"
#include "geometry/base/solid.h"
#include "geometry/features/axiscursor.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "platform/raster/types.h"
#include "platform/strings/strings.h"
#include "readout/machine.h"
#include "readout/machinexyz.h"
#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/prgspcvcl.h"
#include "spc/vcl/spcgrids.h"
#include "video/overlay.h"
#include "video/videovcl.h"

namespace {

// Runs a function on a left click or a double click of a widget.
class TClickFilter : public QObject {
 public:
  TClickFilter(QObject* parent, QEvent::Type type, std::function<void()> run)
      : QObject(parent), FType(type), FRun(std::move(run)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == FType && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      FRun();
      return FType == QEvent::MouseButtonDblClick;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  QEvent::Type FType;
  std::function<void()> FRun;
};

// Runs a function after every event of one type (the event goes on).
class TEventHook : public QObject {
 public:
  TEventHook(QObject* parent, QEvent::Type type, std::function<void()> run)
      : QObject(parent), FType(type), FRun(std::move(run)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == FType) FRun();
    return QObject::eventFilter(o, e);
  }

 private:
  QEvent::Type FType;
  std::function<void()> FRun;
};

void OnClick(QWidget* w, QEvent::Type type, std::function<void()> run) {
  w->installEventFilter(new TClickFilter(w, type, std::move(run)));
}

QString RgbName(TColor c) {
  return QString("#%1%2%3")
      .arg(c & 0xFF, 2, 16, QChar('0'))
      .arg((c >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((c >> 16) & 0xFF, 2, 16, QChar('0'));
}

void SetTextColor(QWidget* w, TColor c) { w->setStyleSheet("color: " + RgbName(c) + ";"); }

// The shortest general decimal form with up to 15 significant digits.
std::string General(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

enum : int { sidPointCountHintText = 14447 };

// A number in the readout's format ("##0.0000": the zeros after the point
// are the decimals, those before it the least integer digits).
std::string FormatReadout(const std::string& fmt, double v) {
  const auto dot = fmt.find('.');
  int decimals = 0, digits = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '0') continue;
    if (dot != std::string::npos && i > dot) ++decimals;
    else ++digits;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0*.*f", digits + (decimals ? decimals + 1 : 0) + (v < 0 ? 1 : 0), decimals,
                v);
  return buf;
}

void TDataToolDlg::BuildStatus() {
  auto* lay = static_cast<QHBoxLayout*>(panMachineDisplay->layout());
  struct TField {
    QLabel** Label;
    const char* LabelName;
    const char* Caption;
    QLineEdit** Edit;
    const char* EditName;
  };
  const TField fields[] = {{&StaticText1, "StaticText1", "X", &edtX, "edtX"},
                           {&StaticText2, "StaticText2", "Y", &edtY, "edtY"},
                           {&StaticText5, "StaticText5", "Z", &edtZ, "edtZ"},
                           {nullptr, "", "R", &edtR, "edtR"},
                           {nullptr, "", "A", &edtA, "edtA"}};
  int i = 0;
  for (const TField& f : fields) {
    auto* label = new QLabel(f.Caption, panMachineDisplay);
    if (f.Label) {
      *f.Label = label;
      label->setObjectName(f.LabelName);
      const int axis = i;
      OnClick(label, QEvent::MouseButtonDblClick, [this, axis] { MachineXYZ1()->ResetCounter(axis); });
    }
    QFont big = label->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    label->setFont(big);
    lay->insertWidget(2 * i, label);
    auto* e = new QLineEdit("000.0000", panMachineDisplay);
    e->setObjectName(f.EditName);
    e->setReadOnly(true);
    e->setFont(big);
    e->setMinimumWidth(120);
    e->setFocusPolicy(Qt::NoFocus);
    *f.Edit = e;
    OnClick(e, QEvent::MouseButtonPress, [this] {
      if (QAction* a = Action("actLargeXYZShow")) a->trigger();
    });
    lay->insertWidget(2 * i + 1, e);
    ++i;
  }
  edtDlgNo = new QLineEdit("0", panMachineDisplay);
  edtDlgNo->setObjectName("edtDlgNo");
  edtDlgNo->setReadOnly(true);
  edtDlgNo->setFocusPolicy(Qt::NoFocus);
  edtDlgNo->setMaximumWidth(90);
  AddText(edtDlgNo, 1, sidPointCountHintText);
  lay->insertWidget(10, edtDlgNo);
  spdMachineConnect = new TBSLed(panMachineDisplay);
  spdMachineConnect->setObjectName("spdMachineConnect");
  spdMachineConnect->setFixedSize(22, 22);
  spdMachineConnect->SetColor(clRed);
  OnClick(spdMachineConnect, QEvent::MouseButtonPress, [this] {
    if (spdMachineConnect->isEnabled()) actMachineConnectExecute();
  });
  lay->insertWidget(11, spdMachineConnect);
}

void TDataToolDlg::LinkEvents() {
  TMapImgDocVCL* d = Doc();
  d->OnInputData = [this](TComponent*, int code) {
    PressToolButton(code);
    ShowAxisKind();  // a replayed input step may have swapped the reference axis
  };
  d->OnInputMethod = [this](TComponent*, int m) {
    if (m != CurInputMethod && CurInputMethod >= 0 && CurInputMethod < 40) {
      if (QToolButton* b = MethodButtons[CurInputMethod]; b && b->isChecked()) {
        // A button of an exclusive group is released through its group.
        QAction* a = b->defaultAction();
        if (QActionGroup* g = a ? a->actionGroup() : nullptr) {
          g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
          a->setChecked(false);
          g->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        } else {
          b->setChecked(false);
        }
      }
    }
    if (m >= 0 && m < 40)
      if (QToolButton* b = MethodButtons[m]; b && !b->isChecked()) b->defaultAction()->setChecked(true);
    CurInputMethod = m;
  };
  d->OnPartOfKind = [this](TComponent*, int) {
    Button("spdSqrRun")->setEnabled(Doc()->GetPartOfKind() != poWhole);
    Action("spdSqrBSplinePartClick")->setChecked(Doc()->GetPartOfKind() != poWhole);
  };
  d->OnLeastNo = [this](TComponent*, int n) {
    if (edtLeast->value() != n) {
      const QSignalBlocker block(edtLeast);
      edtLeast->setValue(n);
    }
  };
  d->OnDemoIndex = [this](TComponent*, int n) { Action("AutDemo")->setIconText(QString::number(n)); };
  d->OnPushPoint = [this](double x, double y) { ShowCursorPosition(x, y); };
  d->OnPopPoint = [this](double x, double y) { ShowCursorPosition(x, y); };
  d->OnCheckInput = [this](TComponent*, TSolid* s) { AddSpcTestFromResult(s); };
  d->OnBnkPoint = [this](TComponent*, int queued, int needed) {
    const int m = GetSolidMemoryCount();
    edtDlgNo->setText(QString("%1/%2:%3").arg(queued).arg(needed).arg(m));
    QPalette p = edtDlgNo->palette();
    p.setColor(QPalette::Base, queued > 0 || m > 0 ? QColor(255, 0, 0) : palette().color(QPalette::ToolTipBase));
    edtDlgNo->setPalette(p);
  };
  d->OnImgProcess = [this](TComponent*, int n) {
    Button("spdSqrRun")->setEnabled(true);
    scrImgSample->setMaximum(std::max(1, n / 3));
    edtImgDataNo->setText(QString::number(Doc()->GetImgDataNo()));
  };
  d->OnImgThreshold = [this](TComponent*, int t) {
    if (scrThreshold->value() != t) scrThreshold->setValue(t);
    if (edtThreshold->text() != QString::number(t)) edtThreshold->setText(QString::number(t));
  };
  d->OnAutoThresholdKind = [this](TComponent*, tagAutoThreshold k) {
    Action("actImgAutoThreshold")->setIconText(QString("%1 %2").arg(Action("actImgAutoThreshold")->text()).arg(int(k)));
  };
  d->OnSoundSwitch = [this](bool on) { Action("CfgSound")->setChecked(on); };
  d->OnAxisCursorSwitch = [this](bool on) {
    Action("CfgPixelSize")->setChecked(on);
    ImageMea->ShowDoc();
    WholeImg->ShowDoc();
  };
  d->OnDrawTextSwitch = [this](bool on) {
    Action("SetupTextDraw")->setChecked(on);
    ImageMea->ShowDoc();
    WholeImg->ShowDoc();
  };
  d->OnDrawMarkSwitch = [this](bool on) {
    Action("SetupMark")->setChecked(on);
    ImageMea->ShowDoc();
    WholeImg->ShowDoc();
  };
  d->OnBackImage = [this](bool on) {
    Action("actBackground")->setChecked(on);
    for (const char* n : {"spdGrab", "spdLoadPic", "spdCorrectSetH", "spdCorrectSetV", "spdCorrectVideo",
                          "spdCorrectVideoCircle"})
      Button(n)->setEnabled(on);
  };
  d->OnLengthUnit = [this](TComponent*, tagLengthUnit u) {
    SetDefaultLengthUnit(u);
    Action("UnitChange")->setIconText(QString("%1 %2").arg(Action("UnitChange")->text()).arg(int(u)));
  };
  d->OnAngleUnit = [this](TComponent*, tagAngleUnit u) {
    Action("DegChange")->setChecked(u != 0);
  };

  TMachineXYZ* m = MachineXYZ1();
  m->OnPositionSet = [this](TComponent*, float x, float y, float z, float r, float a, const std::string& fmt) {
    MachineXYZ1PositionSet(x, y, z, r, a, fmt);
  };
  m->OnConnected = [this](TComponent*, bool on) { MachineXYZ1Connected(on); };
  m->OnMachineXYZRx = [this](TComponent*, int) { LampTraffic(true); };
  m->OnFootSwitchRx = [this](TComponent*, int) { LampTraffic(true); };
  m->OnMachineXYZTx = [this](TComponent*) { LampTraffic(false); };
  m->OnFootSwitchTx = [this](TComponent*) { LampTraffic(false); };

  PrgSpcVcl1()->OnAddSpcTest = [this](TPrgSpcVcl*, int test, int sample, float value) {
    SpcData->OnAddSpcTest(test, sample, value);
    SpcDataAll->OnAddSpcTest(test, sample, value);
    SpcDataAllHor->OnAddSpcTest(test, sample, value);
  };
  FImgTab->OnCountTab = [this](TImgTabVcl*) { FVideoTab->AssignTab(FImgTab.get()); };

  // The live overlay's focus bar lies along the bottom of the video page.
  const auto focusBar = [this] {
    LiveOverlay().SetFocusBarRect(2, tabCapVideo->height() - 50, tabCapVideo->width() - 22, 20);
  };
  for (QEvent::Type t : {QEvent::Resize, QEvent::MouseButtonPress})
    tabCapVideo->installEventFilter(new TEventHook(tabCapVideo, t, focusBar));

  ImageMea->OnMouseDown = [this](TMouseButton b, unsigned s, int x, int y) { Doc()->MouseDown(b, s, x, y); };
  ImageMea->OnMouseUp = [this](TMouseButton b, unsigned s, int x, int y) { Doc()->MouseUp(b, s, x, y); };
  ImageMea->OnMouseMove = [this](unsigned s, int x, int y) { ImageMeaMouseMove(s, x, y); };
  WholeImg->OnMouseDown = [this](TMouseButton b, unsigned s, int x, int y) { Doc()->MouseDown1(b, s, x, y); };
  WholeImg->OnMouseMove = [this](unsigned s, int x, int y) { Doc()->MouseMove1(s, x, y); };
  WholeImg->OnMouseUp = [this](TMouseButton b, unsigned s, int x, int y) { Doc()->MouseUp1(b, s, x, y); };

  connect(SpcFeatureVcl1, &QTableWidget::cellPressed, this, [this](int row, int) {
    if (row - 1 >= 0) {
      SpcChart->SetTestIndex(row - 1);
      RefreshSpcViews();
    }
  });
  connect(ObjTree1, &QTreeWidget::itemDoubleClicked, this, [this] {
    ObjTree1->SetSpcCode();
    RefreshObjectsAndSpc();
    SpcFeatureVcl1->CheckStatus();
  });
  connect(ObjTree1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
    Doc()->NodeChange(node);
    if (OpenGLObj1 && PageControlLeft->currentWidget() == Tab3D) OpenGLObj1->update();
  });
  // A right click on the tree recalls the selected feature.
  ObjTree1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ObjTree1, &QWidget::customContextMenuRequested, this, [this] { Doc()->PastRead(-1, 0); });
}

void TDataToolDlg::AddSpcTestFromResult(TSolid* feature) {
  if (!feature || IsAxisSolidID(feature->GetType())) return;
  PrgSpcVcl1()->AddSpcTest(-1);
  SpcFeatureVcl1->CheckStatus();
}

void TDataToolDlg::PressToolButton(int code) {
  QToolButton* b = nullptr;
  if ((code >> 8) & 0xFF) {
    const int low = code & 0xFF;
    if (low < 40) b = AxisButtons[low];
  } else if (code >= 0 && code < 40) {
    b = FeatureButtons[code];
  }
  if (b && !b->isChecked()) b->defaultAction()->setChecked(true);
}

void TDataToolDlg::DrawCursors(double x, double y) {
  ImageMea->DrawCursor(float(x), float(y));
  WholeImg->DrawCursor(float(x), float(y));
}

void TDataToolDlg::ShowCursorPosition(double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  const double a = (std::fabs(x) <= 0.0001 && std::fabs(y) <= 0.00001) ? 0.0 : std::atan2(y, x) * 57.29577951308232;
  const std::string sx = FormatReadout(FDigitFormat, x), sy = FormatReadout(FDigitFormat, y),
                    sr = FormatReadout(FDigitFormat, r), sa = FormatReadout(FDigitFormat, a);
  if (!MachineXYZ1()->Enabled() && MouseXYShow) {
    edtX->setText(QString::fromStdString(sx));
    edtY->setText(QString::fromStdString(sy));
    edtR->setText(QString::fromStdString(sr));
    edtA->setText(QString::fromStdString(sa));
  } else {
    setWindowTitle(QString::fromStdString(ProgramName + " X " + sx + " Y " + sy + " R " + sr + " A " + sa));
  }
}

void TDataToolDlg::ImageMeaMouseMove(unsigned shift, int x, int y) {
  float wx = 0, wy = 0;
  ImageMea->TScrTo2D(x, y, &wx, &wy);
  ShowCursorPosition(wx, wy);
  // The grid the measuring view draws over its window.
  double g = 0;
  {
    TSAxisCursor cursor;
    TAxisGrid grid;
    const mTRect w = ImageMea->WorldWindow();
    if (cursor.LayoutGrid(TPoint2D{w.left, w.top}, TPoint2D{w.right - w.left, w.bottom - w.top}, grid))
      g = grid.Step;
  }
  const double p = ImageMea->GetResolution();
  TBitmap* bmp = ImageMea->Bitmap();
  const bool inside = ImageMea->GetBackground() && bmp && x >= 0 && y >= 0 && x < bmp->Width() && y < bmp->Height();
  if (inside) {
    // The picture is shown pixel for pixel: the view's pixel is the picture's.
    const TColor c = bmp->Canvas()->Pixel(x, y);
    const TRGBPixel px{static_cast<unsigned char>((c >> 16) & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                       static_cast<unsigned char>(c & 0xFF)};
    const int v = px.GetGray() & 0xFF;
    const std::string t = MachineXYZ1()->Enabled() ? windowTitle().toStdString() : ProgramName;
    setWindowTitle(QString::fromStdString(t + " GridSize " + General(g) + " PixelSize " + General(p) + " Gray " +
                                          std::to_string(v)));
  } else {
    setWindowTitle(QString::fromStdString(ProgramName + " GridSize " + General(g)));
  }
  Doc()->MouseMove(shift, x, y);
  if (!MachineXYZ1()->Enabled()) WholeImg->DrawCursor(wx, wy);
}

void TDataToolDlg::MachineXYZ1PositionSet(float x, float y, float z, float r, float a, const std::string& fmt) {
  FDigitFormat = fmt;
  if (x != FShown[0] || y != FShown[1]) {
    if (Doc()->GetInputMethod() != imAutoCorrect) FVideoTab->SetMapPos(x, y);
    if (GetSolidDrawMark()) DrawCursors(x, y);
  }
  QLineEdit* edits[5] = {edtX, edtY, edtZ, edtR, edtA};
  const float v[5] = {x, y, z, r, a};
  for (int i = 0; i < 5; ++i) {
    if (v[i] == FShown[i]) continue;
    edits[i]->setText(QString::fromStdString(FormatReadout(fmt, v[i])));
    FShown[i] = v[i];
  }
}

void TDataToolDlg::MachineXYZ1Connected(bool connected) {
  if (connected) spdMachineConnect->SetColor(clBlue);
  spdMachineConnect->SetLight(connected);
  QLabel* labels[3] = {StaticText1, StaticText2, StaticText5};
  for (int i = 0; i < 3; ++i) {
    const TColor c = !MachineXYZ1()->Enabled() ? clRed : IsAxisEnabled(i) ? clLime : clGray;
    SetTextColor(labels[i], c);
  }
}

void TDataToolDlg::LampTraffic(bool received) {
  if (!received) spdMachineConnect->SetColor(clLime);
  else spdMachineConnect->SetColor(spdMachineConnect->GetColor() == clRed ? clYellow : clRed);
}

void TDataToolDlg::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (Doc()) Doc()->RestoreImage();
}
