// The program reaches the counter library only through its exports, and
// through the production library (not the tests' one).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Runs a shell command and returns what it prints. The exit status is dropped and a failed start
// gives an empty string, so a missing tool shows up as a failed comparison in the test.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

TEST(TelvitLink, UsesTheEightCounterExportsOfLibq417) {
  const std::set<std::string> expected = {"_Q417_initial",       "_Q417_Re_scan",   "_Q417_BootLoad",
                                          "_Q417_close",         "_Q417_clear_counter", "_Q417_get_count",
                                          "_Q417_get_letch",     "_Q417_get_letch_status"};
  std::set<std::string> used;
  const std::string undefined = Output(std::string("nm -D --undefined-only '") + TELVIT_PROGRAM + "'");
  size_t at = 0;
  while ((at = undefined.find("_Q417_", at)) != std::string::npos) {
    // A name ends at a space, a line end or the @ before a symbol version. If none follows, end is
    // npos, the rest is taken and the next find ends the loop.
    const size_t end = undefined.find_first_of(" \n@", at);
    used.insert(undefined.substr(at, end - at));
    at = end;
  }
  // Compares both ways: an extra export fails the test just as a missing one does.
  EXPECT_EQ(used, expected);
  const std::string needed = Output(std::string("objdump -p '") + TELVIT_PROGRAM + "' | grep NEEDED");
  EXPECT_NE(needed.find("libq417.so"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("q417_testfw"), std::string::npos) << needed;
}

}  // namespace
