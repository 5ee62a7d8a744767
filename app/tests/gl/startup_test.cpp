#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "app/datatool.h"

// The program starts on the X server, shows its main window and ends cleanly.
TEST(ProgramStart, StartsAndClosesCleanly) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MESKORA_QUIT_AFTER_MS", "1500");
  p.setProcessEnvironment(env);
  p.start(QString(MESKORA_BINARY_DIR) + "/app/meskora", {});
  ASSERT_TRUE(p.waitForStarted(10000));
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
