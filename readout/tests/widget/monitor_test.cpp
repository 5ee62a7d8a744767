// The traffic monitor of a serial port, offscreen, against a pseudo-terminal peer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "geometry/base/session.h"
#include "platform/ui/dialogs.h"
#include "readout/com.h"
#include "readout/rs232monitor.h"
#include "readout/rs232monitordlg.h"
#include "readout/tests/ptypeer.h"

namespace {

namespace fs = std::filesystem;

// Binary mode brings CR, LF and NUL bytes back unchanged; a file that cannot be opened gives an
// empty string.
std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The steps build on each other: the files saved near the end must hold the bytes received and
// sent before, so a change to one early string changes the later expectations.
TEST(RS232Monitor, ShowsTrafficTicksLineEndsAndSends) {
  TScriptedDialogsScope script;
  ResetSession();
  TPtyPeer peer;
  peer.MapTo(0);
  TCOM com;
  ASSERT_TRUE(com.Open());

  // Traffic before the monitor is shown is not recorded.
  peer.Send("old\r");
  // All 4 bytes of "old\r" must be in before the monitor is shown, or the late ones would be
  // recorded and the history would not start empty.
  ASSERT_TRUE(PumpUntil([&] { return com.GetCount() >= 4; }));
  com.ShowMonitor();
  TRS232MonitorDlg* dlg = com.MonitorDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->windowTitle(), "RS232MonitorDlg");
  EXPECT_TRUE(com.Monitor()->Visible());
  EXPECT_TRUE(com.Monitor()->History().empty());

  peer.Send("12\r\n");
  // Nothing has read the first 4 bytes, so the 4 of "12\r\n" bring the count to 8.
  ASSERT_TRUE(PumpUntil([&] { return com.GetCount() >= 8; }));
  EXPECT_TRUE(dlg->chkCRIn->isChecked());
  EXPECT_TRUE(dlg->chkLFIn->isChecked());
  EXPECT_FALSE(dlg->chkCROut->isChecked());
  com.SendString("QXY\r", false, 60000);
  EXPECT_TRUE(dlg->chkCROut->isChecked());
  EXPECT_FALSE(dlg->chkLFOut->isChecked());
  ASSERT_EQ(com.Monitor()->History().size(), 2u);
  EXPECT_EQ(com.Monitor()->History()[0], "12\r\n");
  EXPECT_EQ(com.Monitor()->History()[1], ">QXY\r");
  // The memo spells line ends out and gives each entry its own line; ">" marks what was sent.
  EXPECT_EQ(dlg->memHistory->toPlainText(), "12<CR><LF>\n>QXY<CR>");
  EXPECT_EQ(peer.Receive(4), "QXY\r");

  // The manual send ends its line as the boxes say.
  dlg->chkLFOut->setChecked(true);
  dlg->edtOutput->setText("hi");
  dlg->btnSendOut->click();
  // The CR box is still ticked from the "QXY\r" sent above, so ticking LF makes "hi" end in both.
  EXPECT_EQ(peer.Receive(4), "hi\r\n");

  const fs::path dir = fs::temp_directory_path() / ("meskora_mon_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  script->ExpectFileDialog((dir / "in.txt").string());
  dlg->Button1->click();
  EXPECT_EQ(script->LastCall().File.FileName, "rs232io.txt");
  const std::string ring = FileText(dir / "in.txt");
  // The file holds the whole ring, not just the bytes received, and includes the traffic from
  // before the monitor was shown.
  ASSERT_EQ(ring.size(), static_cast<std::size_t>(TCOM::kRingSize));
  EXPECT_EQ(ring.substr(0, 8), "old\r12\r\n");
  script->ExpectFileDialog((dir / "out.txt").string());
  dlg->Button2->click();
  // "QXY\r" and "hi\r\n" take 8 bytes and the ninth is a NUL from the unused rest. The explicit
  // length keeps that NUL, where a plain C string would end before it.
  EXPECT_EQ(FileText(dir / "out.txt").substr(0, 9), std::string("QXY\rhi\r\n\0", 9));
  script->ExpectFileDialog((dir / "history.txt").string());
  dlg->Button3->click();
  // Each entry is written with its own line end kept and one more "\n" after it.
  EXPECT_EQ(FileText(dir / "history.txt"), "12\r\n\n>QXY\r\n>hi\r\n\n");
  script->ExpectFileDialogCancel();
  EXPECT_FALSE(com.Monitor()->SaveHistory());
  fs::remove_all(dir);

  dlg->hide();
  EXPECT_FALSE(com.Monitor()->Visible());
  ResetSession();
}

}  // namespace

namespace {



TEST(PortSetup, TheChosenSettingsReachThePort) {
  TScriptedDialogsScope script;
  TCOM com;
  script->ExpectModal([](QDialog* d) {
    // The list counts from 0, so index 2 is port 3.
    d->findChild<QComboBox*>("Port")->setCurrentIndex(2);
    d->findChild<QComboBox*>("BaudRate")->setCurrentIndex(br19200);
    d->findChild<QComboBox*>("DataBits")->setCurrentIndex(dbSeven);
    d->findChild<QComboBox*>("Parity")->setCurrentIndex(prEven);
    d->findChild<QComboBox*>("StopBits")->setCurrentIndex(sbTwoStopBits);
    d->findChild<QCheckBox*>("XonXoffIn")->setChecked(true);
    return mrOk;
  });
  EXPECT_TRUE(com.ShowSetupDialog());
  EXPECT_EQ(com.GetPort(), 3);
  EXPECT_EQ(com.GetBaudRate(), 19200);
  EXPECT_EQ(com.GetDataBits(), 7);
  EXPECT_EQ(com.GetParityCode(), 1);
  EXPECT_EQ(com.GetStopBits(), 2);
  EXPECT_TRUE(com.Port()->FlowControl.XonXoffIn);
  // Cancel changes nothing.
  script->ExpectModal([](QDialog* d) {
    d->findChild<QComboBox*>("BaudRate")->setCurrentIndex(br110);
    return mrCancel;
  });
  com.ShowSetupDialog();
  EXPECT_EQ(com.GetBaudRate(), 19200);
}

}  // namespace
