// The main window's pointer, status display and component events: where
// the operator points and where the stage is, and the buttons, edits and
// lamp kept in step with the controller, the readout and the SPC views.
#include "app/datatool_status.h"

#include "app/datatool_actions.h"
#include "app/datatool_parts.h"

#include <QAction>
#include <QMainWindow>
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
#include <cstring>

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
  // The cast holds because both event types in use are mouse events. A double click is consumed; a
  // single press returns false from the base class and still reaches the widget.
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

// The filter is a child of the widget it watches and is deleted with it.
void OnClick(QWidget* w, QEvent::Type type, std::function<void()> run) {
  w->installEventFilter(new TClickFilter(w, type, std::move(run)));
}

// TColor keeps red in its low byte while the name wants red first, so the bytes are taken from low
// to high: 0x0000FF becomes #ff0000.
QString RgbName(TColor c) {
  return QString("#%1%2%3")
      .arg(c & 0xFF, 2, 16, QChar('0'))
      .arg((c >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((c >> 16) & 0xFF, 2, 16, QChar('0'));
}

// Replaces the widget's whole style sheet, so a rule set there earlier would be lost.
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
  // Counts zeros on either side of the point and skips other characters: "##0.0000" gives 1 digit
  // and 4 decimals. Without a point each zero counts as an integer digit, and an empty format
  // prints a rounded whole number.
  const auto dot = fmt.find('.');
  int decimals = 0, digits = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '0') continue;
    if (dot != std::string::npos && i > dot) ++decimals;
    else ++digits;
  }
  char buf[64];
  // A trial print that shows whether rounding leaves nothing but zeros: -0.00003 with 4 decimals
  // gives "-0.0000", and v is then set to 0.
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  // A value that rounds to zero is shown as zero, without a sign.
  if (buf[0] == '-' && std::strspn(buf + 1, "0.") == std::strlen(buf + 1)) v = 0;
  // The width covers the integer digits, the point with its decimals, and a minus sign. With
  // "000.0000" it is 8 for 3.5, giving "003.5000", and 9 for -3.5, giving "-003.5000".
  std::snprintf(buf, sizeof buf, "%0*.*f", digits + (decimals ? decimals + 1 : 0) + (v < 0 ? 1 : 0), decimals,
                v);
  return buf;
}

TDataToolStatus::TDataToolStatus(TDataToolParts& parts, TDataToolCommands& commands) : P(parts), C(commands) {}

void TDataToolStatus::Build() {
  // The cast is unchecked: the panel must already exist and have a horizontal box layout.
  auto* lay = static_cast<QHBoxLayout*>(P.panMachineDisplay->layout());
  struct TField {
    QLabel** Label;
    const char* LabelName;
    const char* Caption;
    QLineEdit** Edit;
    const char* EditName;
  };
  // The double pointers let one loop fill the members of P. R and A have no label member, so their
  // labels get no name and no reset by double click.
  const TField fields[] = {{&P.StaticText1, "StaticText1", "X", &P.edtX, "edtX"},
                           {&P.StaticText2, "StaticText2", "Y", &P.edtY, "edtY"},
                           {&P.StaticText5, "StaticText5", "Z", &P.edtZ, "edtZ"},
                           {nullptr, "", "R", &P.edtR, "edtR"},
                           {nullptr, "", "A", &P.edtA, "edtA"}};
  int i = 0;
  for (const TField& f : fields) {
    auto* label = new QLabel(f.Caption, P.panMachineDisplay);
    if (f.Label) {
      *f.Label = label;
      label->setObjectName(f.LabelName);
      // The row's place in the table is the axis number for ResetCounter, 0 to 2 for X, Y and Z,
      // so these rows must keep their order.
      const int axis = i;
      OnClick(label, QEvent::MouseButtonDblClick, [this, axis] { P.MachineXYZ1()->ResetCounter(axis); });
    }
    QFont big = label->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    label->setFont(big);
    // Each pair takes places 2i and 2i + 1, so the five pairs fill 0 to 9 and leave 10 and 11 to
    // the point count and the lamp.
    lay->insertWidget(2 * i, label);
    auto* e = new QLineEdit("000.0000", P.panMachineDisplay);
    e->setObjectName(f.EditName);
    e->setReadOnly(true);
    e->setFont(big);
    e->setMinimumWidth(120);
    e->setFocusPolicy(Qt::NoFocus);
    *f.Edit = e;
    // The action is looked up at the click and not here, so this display can be built before the
    // commands exist.
    OnClick(e, QEvent::MouseButtonPress, [this] {
      if (QAction* a = C.Action("actLargeXYZShow")) a->trigger();
    });
    lay->insertWidget(2 * i + 1, e);
    ++i;
  }
  P.edtDlgNo = new QLineEdit("0", P.panMachineDisplay);
  P.edtDlgNo->setObjectName("edtDlgNo");
  P.edtDlgNo->setReadOnly(true);
  P.edtDlgNo->setFocusPolicy(Qt::NoFocus);
  P.edtDlgNo->setMaximumWidth(90);
  C.AddText(P.edtDlgNo, 1, sidPointCountHintText);
  lay->insertWidget(10, P.edtDlgNo);
  P.spdMachineConnect = new TBSLed(P.panMachineDisplay);
  P.spdMachineConnect->setObjectName("spdMachineConnect");
  P.spdMachineConnect->setFixedSize(22, 22);
  P.spdMachineConnect->SetColor(clRed);
  OnClick(P.spdMachineConnect, QEvent::MouseButtonPress, [this] {
    // An event filter also sees presses on a disabled widget, so the lamp's state has to be tested
    // here.
    if (P.spdMachineConnect->isEnabled()) C.actMachineConnectExecute();
  });
  lay->insertWidget(11, P.spdMachineConnect);
}

void TDataToolStatus::PressToolButton(int code) {
  QToolButton* b = nullptr;
  // A nonzero second byte marks a coordinate system, and the low byte is then its index; otherwise
  // the whole code is a feature type. So 0x0103 picks AxisButtons[3], 7 picks FeatureButtons[7],
  // and 0x0130 picks nothing because 48 is past the table.
  if ((code >> 8) & 0xFF) {
    const int low = code & 0xFF;
    if (low < 40) b = P.AxisButtons[low];
  } else if (code >= 0 && code < 40) {
    b = P.FeatureButtons[code];
  }
  // setChecked emits toggled but not triggered, so the button follows the controller without
  // acting like an operator's click.
  if (b && !b->isChecked()) b->defaultAction()->setChecked(true);
}

void TDataToolStatus::DrawCursors(double x, double y) {
  P.ImageMea->DrawCursor(float(x), float(y));
  P.WholeImg->DrawCursor(float(x), float(y));
}

void TDataToolStatus::ShowCursorPosition(double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  // The angle is in degrees from -180 to 180: x = 3, y = 4 gives r = 5 and about 53.13. Very near
  // the origin the direction means nothing and 0 is shown.
  const double a = (std::fabs(x) <= 0.0001 && std::fabs(y) <= 0.00001) ? 0.0 : std::atan2(y, x) * 57.29577951308232;
  const std::string sx = FormatReadout(FDigitFormat, x), sy = FormatReadout(FDigitFormat, y),
                    sr = FormatReadout(FDigitFormat, r), sa = FormatReadout(FDigitFormat, a);
  // While the readout is enabled the edits belong to the stage position, so the pointer's values
  // go to the window title instead.
  if (!P.MachineXYZ1()->Enabled() && P.MouseXYShow) {
    P.edtX->setText(QString::fromStdString(sx));
    P.edtY->setText(QString::fromStdString(sy));
    P.edtR->setText(QString::fromStdString(sr));
    P.edtA->setText(QString::fromStdString(sa));
  } else {
    P.Window->setWindowTitle(QString::fromStdString(P.ProgramName + " X " + sx + " Y " + sy + " R " + sr + " A " + sa));
  }
}

void TDataToolStatus::ImageMeaMouseMove(unsigned shift, int x, int y) {
  float wx = 0, wy = 0;
  P.ImageMea->TScrTo2D(x, y, &wx, &wy);
  // Must come before the title is extended below: with the readout enabled it has just written the
  // coordinates that are read back there.
  ShowCursorPosition(wx, wy);
  // The grid the measuring view draws over its window.
  double g = 0;
  {
    TSAxisCursor cursor;
    TAxisGrid grid;
    const mTRect w = P.ImageMea->WorldWindow();
    // If no grid can be laid out, g stays 0 and the title shows GridSize 0.
    if (cursor.LayoutGrid(TPoint2D{w.left, w.top}, TPoint2D{w.right - w.left, w.bottom - w.top}, grid))
      g = grid.Step;
  }
  const double p = P.ImageMea->GetResolution();
  TBitmap* bmp = P.ImageMea->Bitmap();
  // Guards the pixel lookup: there must be a picture, and the pointer must lie on it, for a width
  // of 640 at x from 0 to 639.
  const bool inside = P.ImageMea->GetBackground() && bmp && x >= 0 && y >= 0 && x < bmp->Width() && y < bmp->Height();
  if (inside) {
    // The picture is shown pixel for pixel: the view's pixel is the picture's.
    const TColor c = bmp->Canvas()->Pixel(x, y);
    // The values run from TColor's high byte, blue, to its low byte, red, so they depend on the
    // member order of TRGBPixel.
    const TRGBPixel px{static_cast<unsigned char>((c >> 16) & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                       static_cast<unsigned char>(c & 0xFF)};
    const int v = px.GetGray() & 0xFF;
    // With the readout disabled the text starts again from the program name, so the title does not
    // grow with each move.
    const std::string t = P.MachineXYZ1()->Enabled() ? P.Window->windowTitle().toStdString() : P.ProgramName;
    P.Window->setWindowTitle(QString::fromStdString(t + " GridSize " + General(g) + " PixelSize " + General(p) + " Gray " +
                                          std::to_string(v)));
  } else {
    P.Window->setWindowTitle(QString::fromStdString(P.ProgramName + " GridSize " + General(g)));
  }
  P.Doc()->MouseMove(shift, x, y);
  // With the readout enabled the cursor in the whole view follows the stage, through
  // MachineXYZ1PositionSet, and not the mouse.
  if (!P.MachineXYZ1()->Enabled()) P.WholeImg->DrawCursor(wx, wy);
}

void TDataToolStatus::MachineXYZ1PositionSet(float x, float y, float z, float r, float a, const std::string& fmt) {
  // Kept for ShowCursorPosition, so that pointer coordinates appear in the readout's latest
  // format.
  FDigitFormat = fmt;
  // FShown holds the values last written from the readout. This test must precede the loop below,
  // which overwrites them.
  if (x != FShown[0] || y != FShown[1]) {
    // During automatic correction the video table's map position is left alone.
    if (P.Doc()->GetInputMethod() != imAutoCorrect) P.VideoTab()->SetMapPos(x, y);
    if (GetSolidDrawMark()) DrawCursors(x, y);
  }
  QLineEdit* edits[5] = {P.edtX, P.edtY, P.edtZ, P.edtR, P.edtA};
  const float v[5] = {x, y, z, r, a};
  for (int i = 0; i < 5; ++i) {
    if (v[i] == FShown[i]) continue;
    edits[i]->setText(QString::fromStdString(FormatReadout(fmt, v[i])));
    FShown[i] = v[i];
  }
}

void TDataToolStatus::MachineXYZ1Connected(bool connected) {
  // Losing the connection turns the light off but leaves the colour. The axis labels follow
  // Enabled() and not the argument: red when the readout is off, otherwise lime or gray by axis.
  if (connected) P.spdMachineConnect->SetColor(clBlue);
  P.spdMachineConnect->SetLight(connected);
  QLabel* labels[3] = {P.StaticText1, P.StaticText2, P.StaticText5};
  for (int i = 0; i < 3; ++i) {
    const TColor c = !P.MachineXYZ1()->Enabled() ? clRed : IsAxisEnabled(i) ? clLime : clGray;
    SetTextColor(labels[i], c);
  }
}

void TDataToolStatus::LampTraffic(bool received) {
  // Sending shows lime. Receiving turns red into yellow and any other colour into red, so steady
  // traffic makes the lamp alternate.
  if (!received) P.spdMachineConnect->SetColor(clLime);
  else P.spdMachineConnect->SetColor(P.spdMachineConnect->GetColor() == clRed ? clYellow : clRed);
}

void TDataToolStatus::PressMethodButton(int m) {
  if (m != P.CurInputMethod && P.CurInputMethod >= 0 && P.CurInputMethod < 40) {
    if (QToolButton* b = P.MethodButtons[P.CurInputMethod]; b && b->isChecked()) {
      // A button of an exclusive group is released through its group.
      QAction* a = b->defaultAction();
      // An exclusive group refuses to uncheck its checked action, so the policy is loosened for
      // this one call and then restored.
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
    if (QToolButton* b = P.MethodButtons[m]; b && !b->isChecked()) b->defaultAction()->setChecked(true);
  // Stored even when m has no button or lies outside the table; the range test at the top copes
  // with that on the next call.
  P.CurInputMethod = m;
}

void TDataToolStatus::ShowPointCount(int queued, int needed) {
  const int m = GetSolidMemoryCount();
  // Two points queued of three needed, with one feature in memory, reads "2/3:1". The field turns
  // red while either the queue or the memory holds something.
  P.edtDlgNo->setText(QString("%1/%2:%3").arg(queued).arg(needed).arg(m));
  QPalette p = P.edtDlgNo->palette();
  p.setColor(QPalette::Base, queued > 0 || m > 0 ? QColor(255, 0, 0) : P.Window->palette().color(QPalette::ToolTipBase));
  P.edtDlgNo->setPalette(p);
}

void TDataToolStatus::ShowThresholdControls() {
  TMapImgDocVCL* doc = P.Doc();
  P.scrThreshold->setValue(doc->GetThreshold());
  // The text comes from the controller and not from the bar, which would clamp a value outside its
  // range.
  P.edtThreshold->setText(QString::number(doc->GetThreshold()));
  {
    // Showing the value must not emit valueChanged as an operator's move would; the braces limit
    // the blocking to this one call.
    const QSignalBlocker block(P.scrDilateErode);
    P.scrDilateErode->setValue(doc->GetImgErode());
  }
  P.edtDilateErode->setText(QString::number(doc->GetImgErode()));
  {
    const QSignalBlocker block(P.scrImgSample);
    P.scrImgSample->setValue(doc->GetImgSample());
  }
  P.edtImgSample->setText(QString::number(doc->GetImgSample()));
}
