/*
 * Pushes an override cursor on construction and pops it on destruction if one was pushed.
 */
#include "platform/ui/cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

TWaitCursor::TWaitCursor() {
  // Null without an application or with a console-only one, which leaves FOn false.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  FOn = app && QThread::currentThread() == app->thread();
  if (FOn) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TWaitCursor::~TWaitCursor() {
  if (FOn) QGuiApplication::restoreOverrideCursor();
}
