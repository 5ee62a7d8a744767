// Telvit: service and bench program for the USB counter boxes.
#include <QApplication>

#include "tools/countertest/telvitdlg.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Telvit");
  CTelvitApp theApp;
  theApp.InitInstance();
  return 0;
}
