#include "platform/ui/buttonrow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The dialog's result after a click or a key, with the dialog running modally.
int RunWith(QDialog& d, const std::function<void()>& act) {
  QTimer::singleShot(0, &d, [&] {
    act();
    // A row whose OK does not accept leaves the dialog open: end it as a
    // different result, so the test sees that OK did nothing.
    if (d.isVisible()) d.done(7);
  });
  return d.exec();
}

TEST(OkCancelRow, ButtonsNamedDefaultedAndInOrder) {
  QDialog d;
  auto* extra = new QPushButton("更改密碼", &d);
  const TOkCancelRow r = MakeOkCancelRow(&d, "btnOK", "btnCancel", true, {extra});
  ASSERT_NE(r.Row, nullptr);
  auto* all = new QVBoxLayout(&d);
  all->addLayout(r.Row);
  EXPECT_EQ(d.findChild<QPushButton*>("btnOK"), r.Ok);
  EXPECT_EQ(d.findChild<QPushButton*>("btnCancel"), r.Cancel);
  EXPECT_EQ(r.Ok->text(), "OK");
  EXPECT_EQ(r.Cancel->text(), "Cancel");
  EXPECT_TRUE(r.Ok->isDefault());
  EXPECT_FALSE(r.Cancel->isDefault());
  // A stretch first (right-aligned), then the leading button, OK, Cancel.
  ASSERT_EQ(r.Row->count(), 4);
  EXPECT_NE(r.Row->itemAt(0)->spacerItem(), nullptr);
  EXPECT_EQ(r.Row->itemAt(1)->widget(), extra);
  EXPECT_EQ(r.Row->itemAt(2)->widget(), r.Ok);
  EXPECT_EQ(r.Row->itemAt(3)->widget(), r.Cancel);
}

TEST(OkCancelRow, OkAcceptsCancelRejectsEnterPressesOk) {
  struct {
    const char* what;
    bool okAccepts;
    int button;  // 0 OK click, 1 Cancel click, 2 Enter in an edit
    int result;
  } cases[] = {
      {"OK", true, 0, QDialog::Accepted},
      {"Cancel", true, 1, QDialog::Rejected},
      {"Enter", true, 2, QDialog::Accepted},
      {"OK left to the dialog", false, 0, 7},
      {"Cancel of such a dialog", false, 1, QDialog::Rejected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDialog d;
    auto* edit = new QLineEdit(&d);
    const TOkCancelRow r = MakeOkCancelRow(&d, "BitBtn1", "BitBtn2", c.okAccepts);
    auto* all = new QVBoxLayout(&d);
    all->addWidget(edit);
    all->addLayout(r.Row);
    int okClicks = 0;
    QObject::connect(r.Ok, &QPushButton::clicked, [&] { ++okClicks; });
    const int result = RunWith(d, [&] {
      if (c.button == 0) r.Ok->click();
      if (c.button == 1) r.Cancel->click();
      if (c.button == 2) {
        edit->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
      }
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(okClicks, c.button == 1 ? 0 : 1);
  }
}

}  // namespace
