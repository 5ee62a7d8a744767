// The port's own settings dialog.
#include <QComboBox>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>

#include "platform/serial/comport.h"
#include "platform/ui/buttonrow.h"
#include "platform/ui/dialogs.h"

// Builds a modal dialog from the port's current settings and, when it is accepted, copies the
// choices back and puts them to use. Each list is filled in the order of its enum, so an item's
// index is the stored value in both directions. Cancelling returns false before a member is
// written. An open port is closed and reopened only when its number changes; otherwise
// ApplySettings takes over the new values.
bool TComPort::ShowPropForm() {
  QDialog dlg;
  dlg.setObjectName("TComSetupFrm");
  dlg.setWindowTitle("Port settings");
  auto* form = new QFormLayout(&dlg);
  auto* port = new QComboBox(&dlg);
  port->setObjectName("Port");
  for (int i = 0; i < kComPortCount; ++i)
    port->addItem(QString::fromStdString(ComPortName(i) + "  (" + ComPortDevice(i) + ")"));
  // A Port outside the list is shown as entry 0. With Port at -1, accepting the dialog untouched
  // stores 0 and counts as a change of port.
  port->setCurrentIndex(Port >= 0 && Port < kComPortCount ? Port : 0);
  auto* baud = new QComboBox(&dlg);
  baud->setObjectName("BaudRate");
  for (int i = 0; i < brCount; ++i) baud->addItem(QString::number(BaudRateValue(i)));
  baud->setCurrentIndex(BaudRate);
  auto* data = new QComboBox(&dlg);
  data->setObjectName("DataBits");
  // The index is stored, not the number shown: "8" is index 3. Reordering the items would change
  // what the cast below stores.
  data->addItems({"5", "6", "7", "8"});
  data->setCurrentIndex(DataBits);
  auto* parity = new QComboBox(&dlg);
  parity->setObjectName("Parity");
  parity->addItems({"None", "Odd", "Even", "Mark", "Space"});
  parity->setCurrentIndex(Parity.Bits);
  auto* stop = new QComboBox(&dlg);
  stop->setObjectName("StopBits");
  stop->addItems({"1", "1.5", "2"});
  stop->setCurrentIndex(StopBits);
  auto* rts = new QComboBox(&dlg);
  rts->setObjectName("ControlRTS");
  rts->addItems({"Disable", "Enable", "Handshake", "Toggle"});
  rts->setCurrentIndex(FlowControl.ControlRTS);
  auto* dtr = new QComboBox(&dlg);
  dtr->setObjectName("ControlDTR");
  dtr->addItems({"Disable", "Enable", "Handshake"});
  dtr->setCurrentIndex(FlowControl.ControlDTR);
  auto* cts = new QCheckBox("CTS flow", &dlg);
  cts->setObjectName("OutCTSFlow");
  cts->setChecked(FlowControl.OutCTSFlow);
  auto* dsr = new QCheckBox("DSR flow", &dlg);
  dsr->setObjectName("OutDSRFlow");
  dsr->setChecked(FlowControl.OutDSRFlow);
  auto* xout = new QCheckBox("XON/XOFF out", &dlg);
  xout->setObjectName("XonXoffOut");
  xout->setChecked(FlowControl.XonXoffOut);
  auto* xin = new QCheckBox("XON/XOFF in", &dlg);
  xin->setObjectName("XonXoffIn");
  xin->setChecked(FlowControl.XonXoffIn);
  form->addRow("Port", port);
  form->addRow("Baud rate", baud);
  form->addRow("Data bits", data);
  form->addRow("Parity", parity);
  form->addRow("Stop bits", stop);
  form->addRow("RTS", rts);
  form->addRow("DTR", dtr);
  form->addRow(cts);
  form->addRow(dsr);
  form->addRow(xout);
  form->addRow(xin);
  form->addRow(MakeOkCancelRow(&dlg, "btnOK", "btnCancel").Row);
  // The name passed here matches the dialog's object name. dlg is captured by reference, which
  // holds because ShowModal's result is needed before this function goes on.
  const TModalResult r = Dialogs().ShowModal("TComSetupFrm", &dlg, [&] {
    return dlg.exec() == QDialog::Accepted ? mrOk : mrCancel;
  });
  if (r != mrOk) return false;
  const bool wasOpen = Connected();
  const bool portChanged = port->currentIndex() != Port;
  // Close must come before Port is overwritten, while the member still names the port that is
  // open.
  if (wasOpen && portChanged) Close();
  Port = port->currentIndex();
  BaudRate = static_cast<TBaudRate>(baud->currentIndex());
  DataBits = static_cast<TDataBits>(data->currentIndex());
  Parity.Bits = static_cast<TParityBits>(parity->currentIndex());
  StopBits = static_cast<TStopBits>(stop->currentIndex());
  FlowControl.ControlRTS = static_cast<TRTSFlowControl>(rts->currentIndex());
  FlowControl.ControlDTR = static_cast<TDTRFlowControl>(dtr->currentIndex());
  FlowControl.OutCTSFlow = cts->isChecked();
  FlowControl.OutDSRFlow = dsr->isChecked();
  FlowControl.XonXoffOut = xout->isChecked();
  FlowControl.XonXoffIn = xin->isChecked();
  // This branch also runs ApplySettings when the port was closed, whether or not its number
  // changed.
  if (wasOpen && portChanged) Open();
  else ApplySettings();
  return true;
}
