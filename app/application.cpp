/*
 * Routes event delivery through one try block: an exception from a handler becomes a box over the
 * active window, its text closed with a full stop, and notify then returns false.
 */
#include "app/application.h"

#include <exception>

#include "platform/ui/dialogs.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
  return false;
}

void TApplication::ShowException(const std::string& text) {
  std::string msg = text;
  if (!msg.empty() && msg.back() != '.') msg += '.';
  MessageBox(activeWindow(), msg, Title, MB_OK | MB_ICONSTOP);
}
