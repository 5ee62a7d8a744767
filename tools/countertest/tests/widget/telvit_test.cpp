// The counter test program driven through its dialog against simulated
// counter boxes: presence, boot, clear, single and continuous readings, and
// what the dialog shows when a call fails.
#include <QCheckBox>
#include <QTest>

#include "tools/countertest/tests/telvit_fixture.h"

MESKORA_DEFINE_USB_TEST_BUS

namespace {

using telvit_test::kReadingText;
using telvit_test::TelvitFixture;
using D = CTelvitDlg;

const std::string kUnread = "0 : --\n1 : --\n2 : --\n3 : --\n4 : --\n5 : --\n";

class Telvit : public TelvitFixture {
 public:
  TScriptedDialogs& Scripted() { return *scope; }
  QCheckBox* Continue() { return static_cast<QCheckBox*>(dlg->GetDlgItem(D::IDC_CONTINUE_GET)); }
  int LostBoxes() {
    int n = 0;
    for (const auto& c : scope->Calls())
      n += c.Kind == TScriptedDialogs::TCall::ckMessageBox && c.Text == "Lost Device,Please Connect again";
    return n;
  }
  TScriptedDialogsScope scope;
};

TEST_F(Telvit, StartShowsPresenceCountAndHighestBox) {
  struct TCase {
    int boxes;
    int32_t mask;
    const char* count;
    const char* active;
  };
  for (const TCase& c : {TCase{0, 0, "0", "0"}, TCase{1, 0x1, "1", "0"}, TCase{3, 0x7, "3", "2"}}) {
    SCOPED_TRACE(c.boxes);
    UnplugAll();
    Plug(c.boxes);
    Start();
    EXPECT_EQ(dlg->PresenceMask(), c.mask);
    EXPECT_EQ(Text(D::IDC_EXIST_COUNT), c.count);
    EXPECT_EQ(Text(D::IDC_ACTIVE), c.active);
    EXPECT_EQ(dlg->SelectedIndex(), std::stoi(c.active));
    for (int n = 0; n < 32; ++n) {
      SCOPED_TRACE(n);
      const bool on = c.mask >> n & 1;
      EXPECT_EQ(dlg->PresenceLabel(n)->GetBkColor(), on ? kTelvitOnColor : kTelvitOffColor);
      EXPECT_EQ(dlg->PresenceLabel(n)->GetText(), on ? "ON" : "");
    }
    EXPECT_EQ(dlg->LetchLabel()->GetBkColor(), kTelvitOffColor);
    EXPECT_EQ(Text(D::IDC_VALUES), "");
    // Timer 1 writes the zero field.
    EXPECT_TRUE(WaitFor([&] { return Text(D::IDC_ZERO) == "0"; }));
    dlg.reset();
  }
}

TEST_F(Telvit, BootScanClearAndReadABox) {
  Plug(1);
  Start();
  auto first = Box(0).device;
  Click(D::IDC_BOOT);
  // The firmware went in under reset and the box came back as a new device.
  ASSERT_GE(first->Controls.size(), 3u);
  EXPECT_EQ(first->Controls.front().Value, 0xE600);
  ASSERT_NE(Box(0).device, first);
  Click(D::IDC_OPEN_DEVICE);
  EXPECT_EQ(Text(D::IDC_EXIST_COUNT), "1");
  EXPECT_EQ(dlg->PresenceLabel(0)->GetText(), "ON");
  Click(D::IDC_CLEAR);
  Click(D::IDC_GET_DATA);
  EXPECT_EQ(Text(D::IDC_VALUES), kReadingText);
  EXPECT_EQ(dlg->LetchLabel()->GetBkColor(), kTelvitOnColor);
  EXPECT_EQ(dlg->LetchLabel()->GetText(), "Letch");
  // The clear command, then one send-reading command per call: three exchanges.
  const std::vector<uint8_t> clear = {0xA6, 0x0F}, send = {0xA5, 0x0F};
  EXPECT_EQ(Box(0).commands, (std::vector<std::vector<uint8_t>>{clear, send, send, send}));
  // A reading without the latch bit turns the flag off again.
  Box(0).reply->at(1) = 0x12;
  Click(D::IDC_GET_DATA);
  EXPECT_EQ(dlg->LetchLabel()->GetBkColor(), kTelvitOffColor);
  EXPECT_EQ(dlg->LetchLabel()->GetText(), "");
  EXPECT_EQ(Box(0).device->OpenCount, 0);
}

// Only values a call gave are shown: "--" until read, the last good ones
// after a failure, and none carried over to another box.
TEST_F(Telvit, FailedCallsNeverShowValuesThatWereNotRead) {
  Plug(1);
  Start();
  // Not booted: every call gives 11, quietly.
  Click(D::IDC_GET_DATA);
  EXPECT_EQ(Text(D::IDC_VALUES), kUnread);
  EXPECT_EQ(dlg->LetchLabel()->GetText(), "");
  EXPECT_TRUE(Box(0).commands.empty());

  Click(D::IDC_BOOT);
  // The counters are read, then the box stops answering: the latched
  // values and the latch flag were never read.
  Box(0).readingsLeft = 1;
  Scripted().ExpectMessageBox(IDOK);
  Scripted().ExpectMessageBox(IDOK);
  Click(D::IDC_GET_DATA);
  EXPECT_EQ(Text(D::IDC_VALUES), "0 : 7692852\n1 : -1\n2 : -134217728\n3 : --\n4 : --\n5 : --\n");
  EXPECT_EQ(dlg->LetchLabel()->GetText(), "");
  EXPECT_EQ(LostBoxes(), 2);

  // A full reading, then a short reply: the reading stays as it was.
  Box(0).readingsLeft = -1;
  Click(D::IDC_GET_DATA);
  ASSERT_EQ(Text(D::IDC_VALUES), kReadingText);
  Box(0).reply->pop_back();
  for (int k = 0; k < 3; ++k) Scripted().ExpectMessageBox(IDOK);
  Click(D::IDC_GET_DATA);
  EXPECT_EQ(Text(D::IDC_VALUES), kReadingText);
  EXPECT_EQ(dlg->LetchLabel()->GetText(), "Letch");
  EXPECT_EQ(LostBoxes(), 5);

  // Another box selected (absent: status 2, no message): its values are unknown.
  SetActive("7");
  Click(D::IDC_SET);
  EXPECT_EQ(dlg->SelectedIndex(), 7);
  EXPECT_EQ(Text(D::IDC_VALUES), kUnread);
  EXPECT_EQ(dlg->LetchLabel()->GetText(), "");
  Click(D::IDC_GET_DATA);
  EXPECT_EQ(Text(D::IDC_VALUES), kUnread);
  EXPECT_EQ(LostBoxes(), 5);
  EXPECT_TRUE(Scripted().AllAnswersUsed());
}

TEST_F(Telvit, SetTakesOnlyA16BitIndex) {
  Plug(1);
  Start();
  struct TCase {
    const char* text;
    uint16_t selected;
    const char* shown;
  };
  for (const TCase& c : {TCase{"7", 7, "7"}, TCase{" 3 ", 3, " 3 "}, TCase{"-1", 0xFFFF, "-1"},
                         TCase{"x7", 0xFFFF, "-1"}, TCase{"", 0xFFFF, "-1"}, TCase{"65536", 0xFFFF, "-1"},
                         TCase{"0", 0, "0"}}) {
    SCOPED_TRACE(c.text);
    SetActive(c.text);
    Click(D::IDC_SET);
    EXPECT_EQ(dlg->SelectedIndex(), c.selected);
    EXPECT_EQ(Text(D::IDC_ACTIVE), c.shown);
  }
}

TEST_F(Telvit, ContinuousReadingStopsOnAFailedCall) {
  struct TCase {
    const char* name;
    std::function<void(Telvit&)> fail;
    int messages;
    bool staysTicked;
  };
  const TCase cases[] = {
      {"box stops answering", [](Telvit& t) { t.Box(0).answers = false; }, 3, false},
      {"box unplugged", [](Telvit& t) { t.Unplug(t.Box(0)); }, 3, false},
      {"absent box selected", [](Telvit& t) { t.SetActive("7"); t.Click(D::IDC_SET); }, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    UnplugAll();
    scope->ClearCalls();
    Plug(1);
    Start();
    Click(D::IDC_BOOT);
    Continue()->click();
    ASSERT_TRUE(dlg->PollTimerRunning());
    ASSERT_TRUE(WaitFor([&] { return Box(0).commands.size() >= 9; }));
    EXPECT_EQ(Text(D::IDC_VALUES), kReadingText);
    for (int k = 0; k < c.messages; ++k) Scripted().ExpectMessageBox(IDOK);
    c.fail(*this);
    ASSERT_TRUE(WaitFor([&] { return !dlg->PollTimerRunning(); }));
    QApplication::processEvents();
    EXPECT_EQ(LostBoxes(), c.messages);
    EXPECT_EQ(Continue()->isChecked(), c.staysTicked);
    EXPECT_TRUE(Scripted().AllAnswersUsed());
    dlg.reset();
  }
}

TEST_F(Telvit, UntickingStopsContinuousReading) {
  Plug(1);
  Start();
  Click(D::IDC_BOOT);
  Continue()->click();
  ASSERT_TRUE(WaitFor([&] { return Box(0).commands.size() >= 3; }));
  Continue()->click();
  EXPECT_FALSE(dlg->PollTimerRunning());
  const size_t n = Box(0).commands.size();
  for (int k = 0; k < 5; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(Box(0).commands.size(), n);
}

TEST_F(Telvit, EndingTheDialogClosesThePresentBoxes) {
  struct TCase {
    const char* name;
    std::function<void(Telvit&)> end;
  };
  const TCase cases[] = {
      {"Exit", [](Telvit& t) { t.Click(D::IDC_EXIT); }},
      {"window closed", [](Telvit& t) { t.dlg->close(); }},
      {"Escape", [](Telvit& t) { QTest::keyClick(t.dlg.get(), Qt::Key_Escape); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    UnplugAll();
    Plug(1);
    Start();
    Click(D::IDC_BOOT);
    ASSERT_EQ(_Q417_clear_counter(0), kQ417Done);
    // Enter presses no button and does not end the dialog.
    QTest::keyClick(dlg->GetDlgItem(D::IDC_ACTIVE), Qt::Key_Return);
    ASSERT_TRUE(dlg->isVisible());
    c.end(*this);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(_Q417_clear_counter(0), kQ417NoRecord);
    dlg.reset();
  }
}

TEST_F(Telvit, AboutItemOpensTheAboutBox) {
  Plug(0);
  Start();
  std::string title, text;
  Scripted().ExpectModal([&](QDialog* about) {
    title = about->windowTitle().toStdString();
    for (QLabel* l : about->findChildren<QLabel*>()) text += l->text().toStdString();
    return mrOk;
  });
  dlg->OnSysCommand(IDM_ABOUTBOX | 0x3);
  EXPECT_EQ(title, "關於 Telvit");
  EXPECT_EQ(text, "Telvit Version 1.0");
  // Other window commands open nothing.
  dlg->OnSysCommand(0xF060);
  EXPECT_TRUE(Scripted().AllAnswersUsed());
  EXPECT_EQ(scope->Calls().size(), 1u);
}

}  // namespace
