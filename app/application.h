#pragma once
// The application object: the Qt application with the behaviour of the
// original class library's one, which showed an exception escaping an event
// handler in a message box and carried on with the message loop.
#include <QApplication>
#include <string>

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  std::string Title;
  // Shows the exception's text in a box (what the class library's
  // HandleException did); public so the tests can call it.
  void ShowException(const std::string& text);
};
