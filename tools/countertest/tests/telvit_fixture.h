#pragma once
// Simulated counter boxes for the Telvit tests: each takes the firmware,
// leaves the bus when its CPU is let go and comes back at the next pause,
// then answers the clear and send-reading commands.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/dialogs.h"
#include "tools/countertest/telvitdlg.h"
#include "usbdev/driver/simbus.h"
#include "usbdev/q417/q417.h"

namespace telvit_test {

using usbdev::TSimBulk;
using usbdev::TSimControl;
using usbdev::TSimUsbDevice;

// Counters 7692852, -1, -134217728; latched 1, 0, 0x3000002; latch flag set.
inline const std::vector<uint8_t> kReading = {
    0x34, 0x32, 0x56, 0x07,  // 7692852 with the latch bit (bit 5 of byte 1)
    0xFF, 0xFF, 0xFF, 0xFF,  //
    0x00, 0x00, 0x00, 0x80,  //
    0x01, 0x20, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x02, 0xC0, 0x00, 0x00,  //
};
inline const std::string kReadingText =
    "0 : 7692852\n1 : -1\n2 : -134217728\n3 : 1\n4 : 0\n5 : 50331650\n";

class TelvitFixture : public ::testing::Test {
 public:
  void SetUp() override {
    // No user's device settings: the boxes answer to the default ids.
    ASSERT_TRUE(config.isValid());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) savedConfig = old;
    hadConfig = old != nullptr;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    usbdev::SetUsbTestBus(&bus);
    bus.OnPause = [this](unsigned) {
      for (auto& b : boxes)
        if (b->gone) {
          b->gone = false;
          b->device = Attach(b.get());
        }
    };
  }
  void TearDown() override {
    dlg.reset();
    for (int16_t i = 0; i < 32; ++i) _Q417_close(i);
    usbdev::SetUsbTestBus(nullptr);
    if (hadConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }

  struct TBox {
    std::shared_ptr<TSimUsbDevice> device;
    bool gone = false;
    bool answers = true;  // false: every bulk transfer fails
    int readingsLeft = -1;  // readings it gives before it stops answering (-1: all)
    std::optional<std::vector<uint8_t>> reply = kReading;
    std::vector<std::vector<uint8_t>> commands;
  };

  std::shared_ptr<TSimUsbDevice> Attach(TBox* box) {
    auto d = bus.Attach(kQ417DefaultVendor, kQ417DefaultProduct);
    d->PipeList = {{0x01, 2, 64, 0}, {0x81, 2, 64, 0}, {0x82, 2, 512, 0}, {0x06, 2, 512, 0}};
    std::weak_ptr<TSimUsbDevice> self = d;
    d->OnControl = [this, box, self](const TSimControl& c) -> std::optional<std::vector<uint8_t>> {
      if (c.Request == 0xA0 && c.Value == 0xE600 && c.Data == std::vector<uint8_t>{0}) {
        box->gone = true;
        if (auto me = self.lock()) bus.Detach(me);
      }
      return std::vector<uint8_t>{};
    };
    d->OnBulk = [box](const TSimBulk& b) -> std::optional<std::vector<uint8_t>> {
      if (!box->answers) return std::nullopt;
      if (b.Endpoint == 0x01) {
        box->commands.push_back(b.Data);
        return std::vector<uint8_t>{};
      }
      if (b.Endpoint != 0x82) return std::nullopt;
      if (box->readingsLeft == 0) return std::nullopt;
      if (box->readingsLeft > 0) --box->readingsLeft;
      return box->reply;
    };
    return d;
  }
  // Plugs in n boxes (numbered in the order they were plugged in).
  void Plug(int n) {
    for (int k = 0; k < n; ++k) boxes.push_back(std::make_unique<TBox>());
    for (auto& b : boxes)
      if (!b->device) b->device = Attach(b.get());
  }
  void Unplug(TBox& b) {
    bus.Detach(b.device);
    b.device.reset();
  }
  TBox& Box(size_t n) { return *boxes.at(n); }
  // Every box off the bus and forgotten, for the next case of a table.
  void UnplugAll() {
    for (auto& b : boxes)
      if (b->device) Unplug(*b);
    boxes.clear();
  }

  CTelvitDlg& Start() {
    dlg = std::make_unique<CTelvitDlg>();
    dlg->show();
    QApplication::processEvents();
    return *dlg;
  }
  void Click(int id) {
    auto* b = qobject_cast<QAbstractButton*>(dlg->GetDlgItem(id));
    ASSERT_NE(b, nullptr) << id;
    b->click();
    QApplication::processEvents();
  }
  std::string Text(int id) const {
    QWidget* w = dlg->GetDlgItem(id);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText().toStdString();
    return "?";
  }
  void SetActive(const std::string& text) {
    static_cast<QLineEdit*>(dlg->GetDlgItem(CTelvitDlg::IDC_ACTIVE))->setText(QString::fromStdString(text));
  }
  // Runs the event loop until the condition holds (or 5 s have passed).
  static bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  }

  QTemporaryDir config;
  std::string savedConfig;
  bool hadConfig = false;
  usbdev::TSimUsbBus bus;
  std::vector<std::unique_ptr<TBox>> boxes;
  std::unique_ptr<CTelvitDlg> dlg;
};

}  // namespace telvit_test
