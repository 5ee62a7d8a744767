/*
 * Shows a TRS232Monitor and writes the user's ticks back to it. The constructor builds the widgets
 * and takes the monitor's OnChanged, so a change there runs Refresh, which copies flags and
 * history into the widgets. Ticks go the other way through the toggled signals, and FRefreshing
 * keeps the two directions from feeding each other. The monitor must outlive the dialog, because
 * the destructor still writes to it.
 */
#include "readout/rs232monitordlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "readout/rs232monitor.h"

QString MonitorLineText(const std::string& line) {
  QString out;
  // As a signed char, a byte such as 0xE9 would be negative and print with a minus sign; unsigned,
  // it shows as <e9>, and 0x07 as <07>.
  for (unsigned char c : line) {
    if (c == '\r') out += "<CR>";
    else if (c == '\n') out += "<LF>";
    else if (c < 0x20 || c >= 0x7F) out += QString("<%1>").arg(c, 2, 16, QChar('0'));
    else out += QChar(c);
  }
  return out;
}

TRS232MonitorDlg::TRS232MonitorDlg(TRS232Monitor* monitor, QWidget* owner)
    : QDialog(owner), FMonitor(monitor) {
  setObjectName("RS232MonitorDlg");
  setWindowTitle("RS232MonitorDlg");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* top = new QVBoxLayout(this);
  memHistory = new QPlainTextEdit(this);
  memHistory->setObjectName("memHistory");
  memHistory->setReadOnly(true);
  memHistory->setLineWrapMode(QPlainTextEdit::NoWrap);
  top->addWidget(memHistory, 1);
  auto* panel = new QHBoxLayout;
  auto button = [&](const char* name, const char* text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    return b;
  };
  auto check = [&](const char* name, const char* text) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(name);
    return c;
  };
  Button1 = button("Button1", "SaveInput");
  edtInput = new QLineEdit(this);
  edtInput->setObjectName("edtInput");
  Button2 = button("Button2", "SaveOutput");
  edtOutput = new QLineEdit(this);
  edtOutput->setObjectName("edtOutput");
  Button3 = button("Button3", "SaveHistory");
  btnSendOut = button("btnSendOut", "Send");
  btnSendIn = button("btnSendIn", "Send");
  chkCROut = check("chkCROut", "CR");
  chkLFOut = check("chkLFOut", "LF");
  chkCRIn = check("chkCRIn", "CR");
  chkLFIn = check("chkLFIn", "LF");
  // The order of this list is the order of the widgets from left to right.
  for (QWidget* w : std::initializer_list<QWidget*>{Button1, edtInput, chkCRIn, chkLFIn, btnSendIn, Button2,
                                                    edtOutput, chkCROut, chkLFOut, btnSendOut, Button3})
    panel->addWidget(w);
  top->addLayout(panel);

  connect(Button1, &QPushButton::clicked, this, [this] { FMonitor->SaveInput(); });
  connect(Button2, &QPushButton::clicked, this, [this] { FMonitor->SaveOutput(); });
  connect(Button3, &QPushButton::clicked, this, [this] { FMonitor->SaveHistory(); });
  connect(btnSendOut, &QPushButton::clicked, this,
          [this] { FMonitor->SendOutput(edtOutput->text().toStdString()); });
  auto boxes = [this] {
    // setChecked emits toggled when a box changes. Without this return, the first box that Refresh
    // updates would copy the old states of the others over the monitor's new flags.
    if (FRefreshing) return;
    FMonitor->CROut = chkCROut->isChecked();
    FMonitor->LFOut = chkLFOut->isChecked();
    FMonitor->CRIn = chkCRIn->isChecked();
    FMonitor->LFIn = chkLFIn->isChecked();
  };
  for (QCheckBox* c : {chkCROut, chkLFOut, chkCRIn, chkLFIn}) connect(c, &QCheckBox::toggled, this, boxes);
  // The monitor has a single callback, so a second dialog on the same monitor would take the
  // updates away from this one.
  FMonitor->OnChanged = [this] { Refresh(); };
  Refresh();
}

TRS232MonitorDlg::~TRS232MonitorDlg() { FMonitor->OnChanged = nullptr; }

void TRS232MonitorDlg::ShowMonitor() {
  show();
  raise();
}

void TRS232MonitorDlg::Refresh() {
  FRefreshing = true;
  chkCROut->setChecked(FMonitor->CROut);
  chkLFOut->setChecked(FMonitor->LFOut);
  chkCRIn->setChecked(FMonitor->CRIn);
  chkLFIn->setChecked(FMonitor->LFIn);
  QStringList lines;
  for (const std::string& l : FMonitor->History()) lines << MonitorLineText(l);
  memHistory->setPlainText(lines.join('\n'));
  FRefreshing = false;
}

void TRS232MonitorDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // SetVisible also reports a change, so the window is refreshed as it appears.
  FMonitor->SetVisible(true);
}

void TRS232MonitorDlg::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  FMonitor->SetVisible(false);
}
