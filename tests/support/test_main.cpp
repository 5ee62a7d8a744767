// Test main shared by every test program. It makes the Qt application object
// the kind of test needs and installs the scripted dialog service, so a box
// that a test did not queue an answer for fails that test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/ui/dialogs.h"

namespace {
class TScriptedDialogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    auto s = std::make_unique<TScriptedDialogs>();
    s->OnUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected dialog: " << what; };
    SetDialogService(std::move(s));
  }
  void TearDown() override { SetDialogService(nullptr); }
};
}  // namespace

// The application object of widget and OpenGL tests. A test program that
// needs the program's own application class defines this function itself.
__attribute__((weak)) QCoreApplication* CreateTestApplication(int& argc, char** argv) {
  return new QApplication(argc, argv);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The user's own settings (USB ids, the settings folder) must not reach a
  // test: every test program gets an empty folder of its own.
  char config[] = "/tmp/meskora-test-config-XXXXXX";
  const bool ownConfig = mkdtemp(config) != nullptr;
  if (ownConfig) setenv("XDG_CONFIG_HOME", config, 1);
#if defined(MESKORA_TEST_KIND_GL)
  if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
#else
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  std::unique_ptr<QCoreApplication> app;
#if defined(MESKORA_TEST_KIND_UNIT)
  app = std::make_unique<QGuiApplication>(argc, argv);
#else
  app.reset(CreateTestApplication(argc, argv));
#endif
  ::testing::AddGlobalTestEnvironment(new TScriptedDialogEnvironment);
  int rc = RUN_ALL_TESTS();
  SetDialogService(nullptr);
  std::error_code ec;
  if (ownConfig) std::filesystem::remove_all(config, ec);
  return rc;
}
