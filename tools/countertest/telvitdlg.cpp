/*
 * Builds a fixed-size dialog and drives the counter boxes through the _Q417_ calls, with FSelected
 * as the target of boot, clear and read. A scan ends in ShowPresence, which colours the 32 fields
 * and may move the selection; a reading is made by PollCounters, which fills FValues and
 * FLatchValue and then redraws them. The 50 ms timer keeps the zero field written, and the 10 ms
 * timer repeats PollCounters until the box is unticked or a call fails. The first show runs
 * OnInitDialog, and the ways of closing meet in OnCancel, which closes the boxes of the last scan.
 */
#include "tools/countertest/telvitdlg.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "platform/ui/dialogs.h"
#include "usbdev/q417/q417.h"

namespace {

// Dialog units of the 9-point dialog font at 96 dpi: 1.5 pixels each way.
constexpr double kDlu = 1.5;
constexpr int kFontPixels = 12;

QRect Dlu(int x, int y, int w, int h) {
  // Each value is rounded by itself, halves away from zero, so neighbours can overlap by a pixel:
  // a control at 7 with width 37 ends at 11 + 56 = 67, while one at 44 starts at 66.
  auto px = [](int v) { return static_cast<int>(std::lround(v * kDlu)); };
  return QRect(px(x), px(y), px(w), px(h));
}

// A Ming face for the Chinese texts, with Times-metric Latin letters as the
// Windows Ming faces have (so the captions fit their controls).
QFont DialogFont() {
  QFont f;
  f.setFamilies({"Liberation Serif", "Noto Serif CJK TC"});
  f.setPixelSize(kFontPixels);
  return f;
}

// A group box drawn as Windows draws one: an etched frame whose top line runs
// through the middle of the caption.
class TGroupFrame : public QWidget {
 public:
  TGroupFrame(const QString& caption, QWidget* parent) : QWidget(parent), FCaption(caption) {
    // The frame is only a picture: clicks go on to the dialog beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm(font());
    const int top = fm.height() / 2;
    // A one-pixel pen draws one pixel beyond the rectangle's width, and the light copy lies one
    // further. In a widget 100 wide the rectangle is 98 wide, the dark line ends at column 98 and
    // the light one at 99, the last column.
    const QRect r = rect().adjusted(0, top, -2, -2);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(r);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(r.translated(1, 1));
    const QRect text(8, 0, fm.horizontalAdvance(FCaption) + 4, fm.height());
    // Wipes both top lines behind the caption, so it has to come after the rectangles and before
    // the text.
    p.fillRect(text, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::AlignCenter, FCaption);
  }

 private:
  QString FCaption;
};

// Hands back the widget with its own type, so creating, placing and storing it fit in one
// expression.
template <class W>
W* Place(W* w, const QRect& r) {
  w->setGeometry(r);
  return w;
}

QLabel* FramedLabel(QWidget* parent, const QString& text, const QRect& r) {
  auto* l = Place(new QLabel(text, parent), r);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setLineWidth(1);
  return l;
}

QPushButton* Button(QWidget* parent, const QString& text, const QRect& r) {
  auto* b = Place(new QPushButton(text, parent), r);
  // Enter in the dialog presses nothing and does not end it.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

const int kPresenceRows[16] = {26, 35, 44, 53, 61, 70, 79, 87, 96, 105, 114, 123, 131, 140, 149, 157};

std::string Value(const std::optional<int32_t>& v) {
  if (!v) return "--";
  // The longest value, -2147483648, needs 11 characters and the terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", static_cast<int>(*v));
  return buf;
}

}  // namespace

QIcon TelvitIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(0, 0, 160));
  p.drawRect(1, 4, 29, 23);
  p.setBrush(QColor(0, 255, 255));
  p.drawRect(4, 8, 23, 9);
  p.setBrush(QColor(255, 0, 255));
  for (int k = 0; k < 3; ++k) p.drawRect(5 + 8 * k, 20, 5, 4);
  // Painting ends before the icon takes its copy of the pixmap.
  p.end();
  return QIcon(pm);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("關於 Telvit"));
  setFont(DialogFont());
  setFixedSize(Dlu(0, 0, 235, 55).size());
  auto* icon = Place(new QLabel(this), Dlu(11, 17, 20, 20));
  icon->setPixmap(TelvitIcon().pixmap(32, 32));
  Place(new QLabel("Telvit Version 1.0", this), Dlu(40, 10, 119, 8));
  auto* ok = Place(new QPushButton(QString::fromUtf8("確定"), this), Dlu(178, 7, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Creates and connects the controls but calls nothing in the counter library; the first scan waits
// for OnInitDialog.
CTelvitDlg::CTelvitDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Telvit");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  setFixedSize(Dlu(0, 0, 238, 293).size());
  // Registers a control for GetDlgItem. The map does not own it; the dialog does, as its parent.
  auto item = [this](int id, QWidget* w) {
    w->setObjectName(QString("ctl%1").arg(id));
    FItems[id] = w;
    return w;
  };
  // Group boxes first: the controls they frame lie above them.
  Place(new TGroupFrame("Boot", this), Dlu(7, 191, 80, 35));
  Place(new TGroupFrame("APITest1", this), Dlu(7, 229, 103, 57));

  Place(new QLabel("Exist USB", this), Dlu(7, 7, 37, 15));
  item(IDC_EXIST_COUNT, FramedLabel(this, "", Dlu(44, 7, 33, 15)));
  item(IDC_ZERO, FramedLabel(this, "", Dlu(77, 7, 38, 15)));
  FValuesEdit = Place(new QPlainTextEdit(this), Dlu(125, 7, 105, 98));
  FValuesEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  item(IDC_VALUES, FValuesEdit);
  for (int n = 0; n < 32; ++n) {
    // Box 17 takes row 17 % 16 = 1, so y is 35, in the right column at x 47, and its colour field
    // starts 15 units further on, at 62.
    const int row = kPresenceRows[n % 16];
    const int x = n < 16 ? 13 : 47;
    Place(new QLabel(QString::number(n), this), Dlu(x, row, 15, 9));
    auto* l = Place(new CLabel(this), Dlu(x + 15, row, 15, 9));
    FPresence[static_cast<size_t>(n)] = l;
    // The 32 identifiers run from 1003 to 1034 and end just below IDC_ACTIVE, so none can be added
    // without renumbering.
    item(IDC_PRESENCE_FIRST + n, l);
  }
  Place(new QLabel("Letch", this), Dlu(131, 121, 38, 14));
  FLetch = Place(new CLabel(this), Dlu(173, 121, 51, 14));
  item(IDC_LETCH, FLetch);
  FramedLabel(this, "Active", Dlu(7, 174, 30, 15));
  FActive = Place(new QLineEdit(this), Dlu(37, 174, 29, 15));
  item(IDC_ACTIVE, FActive);
  auto* set = Button(this, "Set", Dlu(67, 174, 25, 15));
  item(IDC_SET, set);
  auto* open = Button(this, "OpenDevice", Dlu(7, 202, 37, 18));
  item(IDC_OPEN_DEVICE, open);
  auto* boot = Button(this, "Boot", Dlu(44, 202, 37, 18));
  item(IDC_BOOT, boot);
  auto* clear = Button(this, "Clear", Dlu(7, 239, 40, 17));
  item(IDC_CLEAR, clear);
  auto* get = Button(this, "GetData", Dlu(49, 239, 40, 17));
  item(IDC_GET_DATA, get);
  FContinue = Place(new QCheckBox("Continue Get", this), Dlu(7, 259, 80, 16));
  item(IDC_CONTINUE_GET, FContinue);
  auto* exitButton = Button(this, "Exit", Dlu(172, 272, 21, 14));
  item(IDC_EXIT, exitButton);

  // Controls of the dialog that do nothing visible.
  auto hidden = [&](int id, QWidget* w, bool enabled) {
    // A hidden control can still be found by its identifier, but a disabled button ignores click()
    // until it is enabled.
    item(id, w);
    w->setEnabled(enabled);
    w->hide();
    return w;
  };
  hidden(IDC_CODE_TRANSFER, Button(this, "Code Transfer", Dlu(7, 191, 50, 14)), true);
  hidden(IDC_BOOT_HIDDEN, Button(this, "Boot", Dlu(7, 191, 50, 14)), true);
  hidden(IDC_GET_PIPE, Button(this, "GetPipe", Dlu(7, 191, 50, 14)), false);
  auto* rescan = hidden(IDC_RESCAN_DEV, Button(this, "ReScanDev", Dlu(7, 191, 50, 14)), false);
  auto* ioPort = hidden(IDC_IO_PORT, new QCheckBox("IO Port", this), false);
  hidden(IDC_EDIT_HIDDEN, new QLineEdit(this), true);
  hidden(IDC_LABEL_HIDDEN, new QLabel(this), true);

  connect(open, &QPushButton::clicked, this, [this] { OnOpenDevice(); });
  connect(static_cast<QPushButton*>(rescan), &QPushButton::clicked, this, [this] { OnReScanDev(); });
  connect(boot, &QPushButton::clicked, this, [this] { OnBoot(); });
  connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
  connect(get, &QPushButton::clicked, this, [this] { PollCounters(); });
  connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
  // clicked, not toggled: unticking from code does not come back here.
  connect(FContinue, &QCheckBox::clicked, this, [this] { OnContinueGet(); });
  connect(static_cast<QCheckBox*>(ioPort), &QCheckBox::clicked, this, [this] { OnIoPort(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { OnCancel(); });

  FTimer1 = new QTimer(this);
  FTimer1->setInterval(50);
  connect(FTimer1, &QTimer::timeout, this, [this] { OnTimer(kTimerZero); });
  FTimer3 = new QTimer(this);
  FTimer3->setInterval(10);
  connect(FTimer3, &QTimer::timeout, this, [this] { OnTimer(kTimerPoll); });

  // The window menu: Linux window managers keep their own, so the about item
  // sits in the dialog's context menu (right button, or Alt+Space).
  FSysMenu = new QMenu(this);
  FSysMenu->addSeparator();
  FSysMenu->addAction(QString::fromUtf8("關於 Telvit(&A)..."), this, [this] { OnSysCommand(IDM_ABOUTBOX); });
  auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(menuKey, &QShortcut::activated, this, [this] { FSysMenu->exec(mapToGlobal(QPoint(0, 0))); });
}

CTelvitDlg::~CTelvitDlg() {
  // Only the timers are stopped here; closing the boxes belongs to OnCancel.
  FTimer1->stop();
  FTimer3->stop();
}

QWidget* CTelvitDlg::GetDlgItem(int id) const {
  auto it = FItems.find(id);
  return it == FItems.end() ? nullptr : it->second;
}

bool CTelvitDlg::PollTimerRunning() const { return FTimer3->isActive(); }

void CTelvitDlg::setVisible(bool visible) {
  // The dialog is set up once, just before it first appears.
  if (visible && !FInitialised) {
    // Both show() and exec() come through here. Scanning before the base call means the dialog
    // first appears with the boxes already marked.
    FInitialised = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

void CTelvitDlg::OnInitDialog() {
  // Set here too, so that a caller who runs this handler before the first show does not get a
  // second scan from setVisible.
  FInitialised = true;
  setWindowIcon(TelvitIcon());
  for (CLabel* l : FPresence) {
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setLineWidth(2);
    l->SetBkColor(kTelvitOffColor);
  }
  FLetch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FLetch->setLineWidth(2);
  FLetch->SetBkColor(kTelvitOffColor);
  int16_t count = 0;
  int32_t mask = 0;
  _Q417_initial(&count, &mask);
  ShowPresence(static_cast<uint16_t>(count), mask);
  FTimer1->start();
}

void CTelvitDlg::contextMenuEvent(QContextMenuEvent* event) { FSysMenu->exec(event->globalPos()); }

void CTelvitDlg::OnSysCommand(unsigned id) {
  // Windows keeps the low four bits of a system command for itself, so they are masked off: 0x0013
  // becomes 0x0010 and opens the about box, 0xF060 does not.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    Dialogs().ShowModal("CAboutDlg", &about, [&about] { return about.exec(); });
  }
}

void CTelvitDlg::SetDlgItemText(int id, const QString& text) {
  QWidget* w = GetDlgItem(id);
  // An unknown identifier, or a control that is neither a label nor a line edit, is passed over
  // silently, as both casts then give null.
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
}

void CTelvitDlg::ShowDevicePresence() {
  int16_t count = 0;
  int32_t mask = 0;
  _Q417_Re_scan(&count, &mask);
  ShowPresence(static_cast<uint16_t>(count), mask);
}

void CTelvitDlg::ShowPresence(uint16_t count, int32_t mask) {
  FCount = count;
  FMask = mask;
  // The highest present box wins, even over a number chosen with Set: mask 0x7 selects box 2. An
  // empty mask keeps the old selection.
  uint16_t selected = FSelected;
  for (int n = 0; n < 32; ++n) {
    CLabel* l = FPresence[static_cast<size_t>(n)];
    // The shift binds before the &, so this tests bit n; the unsigned cast keeps the sign bit, box
    // 31, from being spread by the shift.
    if (static_cast<uint32_t>(mask) >> n & 1u) {
      l->SetBkColor(kTelvitOnColor).SetText("ON");
      selected = static_cast<uint16_t>(n);
    } else {
      l->SetBkColor(kTelvitOffColor).SetText("");
    }
  }
  // Must come before the Active field is written, which shows the new FSelected.
  SelectBox(selected);
  SetDlgItemText(IDC_EXIST_COUNT, QString::number(FCount));
  SetDlgItemText(IDC_ACTIVE, QString::number(static_cast<int16_t>(FSelected)));
}

void CTelvitDlg::SelectBox(uint16_t index) {
  // A rescan that ends on the same box keeps its last reading on show.
  if (index == FSelected) return;
  FSelected = index;
  // Values read from one box are never shown as another's.
  FValues.fill(std::nullopt);
  FLatchValue.reset();
  // Until the first reading the values field stays empty; after it, a new box shows "--" on each
  // line.
  if (FValuesShown) ShowValues();
  ShowLetch();
}

void CTelvitDlg::OnOpenDevice() { ShowDevicePresence(); }

void CTelvitDlg::OnReScanDev() { ShowDevicePresence(); }

// The presence fields are not refreshed by a boot; OpenDevice scans again.
void CTelvitDlg::OnBoot() { _Q417_BootLoad(static_cast<int16_t>(FSelected)); }

void CTelvitDlg::OnSet() {
  bool ok = false;
  const int n = FActive->text().trimmed().toInt(&ok);
  // Only a number that is a 16-bit index selects a box; anything else keeps
  // the box selected now (and shows it again), so a typing slip never
  // clears or reads box 0.
  if (ok && n >= -32768 && n <= 65535) SelectBox(static_cast<uint16_t>(n));
  else SetDlgItemText(IDC_ACTIVE, QString::number(static_cast<int16_t>(FSelected)));
}

// Every failure stops continuous reading, but only a lost box is unticked and reported. With
// another status, such as that of an absent box, the tick stays although the timer is stopped.
void CTelvitDlg::ReadFailed(int16_t status) {
  // Stopped before the message appears, so no timeout can start another poll while it waits for an
  // answer.
  FTimer3->stop();
  // A box that stops answering fails its transfer; one that has left the
  // bus can no longer be opened. Both are a lost box.
  if (status == kQ417TransferFailed || status == kQ417CannotOpen) {
    FContinue->setChecked(false);
    MessageBox(this, "Lost Device,Please Connect again", "Telvit", MB_OK | MB_ICONEXCLAMATION);
  }
}

void CTelvitDlg::PollCounters() {
  const int16_t index = static_cast<int16_t>(FSelected);
  // Laid out like FValues: 0 to 2 from get_count, 3 to 5 from get_letch.
  int32_t v[6] = {};
  int16_t status = _Q417_get_count(index, &v[0], &v[1], &v[2]);
  if (status == kQ417Done) {
    for (int k = 0; k < 3; ++k) FValues[static_cast<size_t>(k)] = v[k];
  } else {
    ReadFailed(status);
  }
  status = _Q417_get_letch(index, &v[3], &v[4], &v[5]);
  if (status == kQ417Done) {
    for (int k = 3; k < 6; ++k) FValues[static_cast<size_t>(k)] = v[k];
  } else {
    ReadFailed(status);
  }
  int32_t latch = 0;
  status = _Q417_get_letch_status(index, &latch);
  if (status == kQ417Done) FLatchValue = latch != 0;
  else ReadFailed(status);
  ShowValues();
  ShowLetch();
}

void CTelvitDlg::ShowValues() {
  std::string text;
  for (size_t k = 0; k < FValues.size(); ++k) text += std::to_string(k) + " : " + Value(FValues[k]) + "\n";
  FValuesEdit->setPlainText(QString::fromStdString(text));
  // Set after a failed reading as well, so from the first poll on SelectBox redraws the field.
  FValuesShown = true;
}

void CTelvitDlg::ShowLetch() {
  // A flag that has not been read looks the same as a clear one.
  if (FLatchValue.value_or(false)) FLetch->SetBkColor(kTelvitOnColor).SetText("Letch");
  else FLetch->SetBkColor(kTelvitOffColor).SetText("");
}

// The values on show stay until the next reading.
void CTelvitDlg::OnClear() { _Q417_clear_counter(static_cast<int16_t>(FSelected)); }

void CTelvitDlg::OnContinueGet() {
  // If a failure stopped the timer but left the tick, the next click only unticks; one more starts
  // reading again.
  if (FContinue->isChecked()) FTimer3->start();
  else FTimer3->stop();
}

void CTelvitDlg::OnIoPort() {
  auto* box = static_cast<QCheckBox*>(GetDlgItem(IDC_IO_PORT));
  (void)box->isChecked();
}

void CTelvitDlg::OnTimer(int id) {
  if (id == kTimerPoll) PollCounters();
  SetDlgItemText(IDC_ZERO, QString::number(FZero));
}

void CTelvitDlg::OnCancel() {
  // Lets the boxes be closed once, however many closing events follow.
  if (FEnded) return;
  FEnded = true;
  FTimer1->stop();
  FTimer3->stop();
  // Goes by the mask of the last scan, not by the selection: 0x5 closes boxes 0 and 2.
  for (int n = 0; n < 32; ++n)
    if (static_cast<uint32_t>(FMask) >> n & 1u) _Q417_close(static_cast<int16_t>(n));
  // The base version is named because plain reject() would come back here, find FEnded set and
  // leave the dialog open.
  QDialog::reject();
}

// QDialog sends Escape and the window's close button here; without this override they would end
// the dialog with its boxes still open.
void CTelvitDlg::reject() { OnCancel(); }

bool CTelvitApp::InitInstance() {
  CTelvitDlg dlg;
  m_pMainWnd = &dlg;
  dlg.exec();
  // The dialog lives on the stack, so the pointer is cleared before it goes.
  m_pMainWnd = nullptr;
  return false;
}
