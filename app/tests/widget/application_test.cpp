/*
 * Starts the program's own application object and checks that an exception thrown by an event
 * handler ends in an error box, captioned with the application's title, while the event loop keeps
 * delivering later events.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <stdexcept>

#include "platform/ui/dialogs.h"

// These tests run with the program's own application object.
QCoreApplication* CreateTestApplication(int& argc, char** argv) {
  auto* app = new TApplication(argc, argv);
  app->Title = "Meskora 2.5D";
  return app;
}

namespace {

class TThrowingObject : public QObject {
 public:
  int Handled = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) {
      ++Handled;
      // Counted before the throw, so only the first event fails and a total of two proves the
      // second arrived.
      if (Handled == 1) throw std::runtime_error("Invalid input");
      return true;
    }
    return QObject::event(e);
  }
};

}  // namespace

TEST(Application, AnExceptionFromAHandlerIsShownAndTheLoopGoesOn) {
  ASSERT_NE(dynamic_cast<TApplication*>(QCoreApplication::instance()), nullptr);
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  TThrowingObject target;
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  EXPECT_EQ(target.Handled, 2);  // the second event was still delivered
  ASSERT_EQ(script->Calls().size(), 1u);
  // The box adds the full stop that the exception's text lacks.
  EXPECT_EQ(script->LastCall().Text, "Invalid input.");
  EXPECT_EQ(script->LastCall().Caption, "Meskora 2.5D");
  EXPECT_EQ(script->LastCall().Flags, unsigned(MB_OK | MB_ICONSTOP));
}
