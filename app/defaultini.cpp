#include "app/defaultini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

std::string DefaultIniFileName() {
  const QString app = QCoreApplication::applicationFilePath();
  const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Meskora";
  return DefaultIniFileIn(app.toStdString(), user.toStdString(),
                          QFileInfo(QFileInfo(app).absolutePath()).isWritable());
}

std::string DefaultIniFileIn(const std::string& programPath, const std::string& userFolder,
                             bool programFolderWritable) {
  const QFileInfo fi(QString::fromStdString(programPath));
  const QString name = fi.completeBaseName() + ".INI";
  if (programFolderWritable) return (fi.absolutePath() + "/" + name).toStdString();
  const QString user = QString::fromStdString(userFolder);
  QDir().mkpath(user);
  // A first start from the user's folder gets the sample data that lies
  // beside the program, so it opens with the calibrated sample picture as
  // well. Files already there are the user's and are kept.
  if (!QFileInfo::exists(user + "/" + name)) {
    for (const QString& f : {QString("sample.bmp"), QString("sample_grey.bmp"), QString("sample.scn"), name}) {
      const QString from = fi.absolutePath() + "/" + f;
      if (QFileInfo::exists(from) && !QFileInfo::exists(user + "/" + f)) QFile::copy(from, user + "/" + f);
    }
  }
  return (user + "/" + name).toStdString();
}
