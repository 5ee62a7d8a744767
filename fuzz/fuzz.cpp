/*
 * Sets up the process the fuzz targets run in and gives them their file and text helpers.
 * LLVMFuzzerInitialize runs before the first input: it silences dialogs and diagnostics, then
 * either returns to the fuzzer or writes the seeds and exits. Temporary paths collect in one list,
 * which a single exit handler walks to delete the files.
 */
#include "fuzz/fuzz.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/diag/diagnostics.h"
#include "platform/ui/dialogs.h"

namespace {

// Answers every box with cancel, records nothing (a run is millions of calls).
class TQuietDialogs : public TDialogService {
 public:
  int MessageBox(HWND, const std::string&, const std::string&, unsigned) override { return IDCANCEL; }
  void ShowMessage(const std::string&) override {}
  TFileDialogResult FileDialog(const TFileDialogRequest&) override { return {}; }
  TModalResult ShowModal(const std::string&, QDialog*, const std::function<TModalResult()>&) override {
    return mrCancel;
  }
  void Beep(unsigned) override {}
};

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

}  // namespace

std::string FuzzTempPath(const std::string& suffix) {
  static std::vector<std::string> paths;
  // Registered once, at the first path. The list is constructed by then, so at exit the handler
  // runs before the list is destroyed. An abort from a failed check skips it and leaves the files
  // in place.
  if (paths.empty())
    std::atexit([] {
      for (const std::string& p : paths) std::remove(p.c_str());
    });
  paths.push_back(TempFolder() + "/meskora-fuzz-" + std::to_string(getpid()) + suffix);
  return paths.back();
}

std::string FuzzEscaped(const std::string& bytes) {
  std::string out;
  // Unsigned, so that byte 0xFE prints as \xFE and is not sign-extended to more digits. The
  // backslash is escaped too, as \x5C, which keeps it apart from the start of an escape.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += char(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

void FuzzWriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  FUZZ_CHECK(out.good());
}

std::string FuzzReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetDialogService(std::make_unique<TQuietDialogs>());
  SetDiagnosticsSink([](const std::string&) {});
  if (const char* dir = std::getenv("MESKORA_FUZZ_SEEDS")) {
    std::filesystem::create_directories(dir);
    const std::vector<std::string> seeds = FuzzSeeds();
    for (std::size_t i = 0; i < seeds.size(); ++i)
      FuzzWriteFile(std::string(dir) + "/seed-" + std::to_string(i), seeds[i]);
    // Exit status 1 tells the caller that the target gave no seeds.
    std::exit(seeds.empty() ? 1 : 0);
  }
  return 0;
}
