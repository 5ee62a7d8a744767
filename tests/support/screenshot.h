#pragma once
// A widget's pixels as the X server holds them, photographed with
// ImageMagick's `import` (kept at 'path' as the test's artefact); without
// ImageMagick the screen's own grab of the same pixels.
#include <QImage>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <string>

inline QImage Photograph(QWidget& w, const std::string& path) {
  const QPoint at = w.mapToGlobal(QPoint(0, 0));
  const std::string cmd = "import -window root -crop " + std::to_string(w.width()) + "x" +
                          std::to_string(w.height()) + "+" + std::to_string(at.x()) + "+" +
                          std::to_string(at.y()) + " +repage '" + path + "' 2>/dev/null";
  QImage shot;
  if (std::system(cmd.c_str()) == 0) shot.load(QString::fromStdString(path));
  if (shot.isNull()) {
    shot = w.screen()->grabWindow(0, at.x(), at.y(), w.width(), w.height()).toImage();
    shot.save(QString::fromStdString(path));
  }
  return shot.convertToFormat(QImage::Format_RGB32);
}
