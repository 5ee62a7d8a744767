/*
 * Checks the DXF export from single numbers up to a whole drawing. Numbers must read back as the
 * same float and ignore the process locale; groups and the section frame are compared as exact
 * text. The last test measures a point, a line and a circle from queued input points, writes them
 * to a file and has the ezdxf Python library read it back, so the writer isn't judged by its own
 * code. That test is skipped where ezdxf is missing.
 */
#include "geometry/base/dxf.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "geometry/document/solidobj.h"
#include "geometry/input/pointqueue.h"
#include "geometry/features/scircle.h"
#include "geometry/base/session.h"
#include "geometry/features/sline.h"
#include "geometry/features/spoint.h"

namespace {

TEST(DxfNumber, ShortestFixedFormThatReadsBackAsTheSameFloat) {
  // Negative zero loses its sign, and 1e20 shows that very large values do use an exponent.
  struct {
    float v;
    const char* text;
  } cases[] = {
      {0.0f, "0"},         {-0.0f, "0"},         {12.3f, "12.3"},       {-25.4f, "-25.4"},
      {1000.001f, "1000.001"}, {0.000001f, "0.000001"}, {999.999f, "999.999"},
      {123456.7f, "123456.7"}, {100000.0f, "100000"}, {1e20f, "1e+20"},
  };
  for (const auto& c : cases) EXPECT_EQ(DxfNumber(c.v), c.text) << c.v;
}

TEST(DxfNumber, MicrometresSurviveOnPartsOfAMetre) {
  // The six significant digits of the stream's default lost them beyond
  // 1 m: 1234.567 would have become 1234.57.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> um(-2000000, 2000000);  // +/- 2 m in micrometres
  for (int i = 0; i < 20000; ++i) {
    // Integers up to 2000000 are exact in a float (the limit is 2^24 = 16777216), so the division
    // is the one rounding step and v is the float nearest to the decimal value.
    const float v = static_cast<float>(um(rng)) / 1000.0f;
    const std::string text = DxfNumber(v);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
  }
}

TEST(DxfNumber, IgnoresTheProcessLocale) {
  // Copied into a string because a later setlocale call may overwrite the buffer it returned.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
    GTEST_SKIP() << "no German locale installed";
  const std::string text = DxfNumber(1.5f);
  std::ostringstream os;
  DxfGroup(os, " 40", 2.25f);
  // Restored before the checks, so later tests don't inherit the decimal comma. Had the locale
  // been used, the text would be "1,5".
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(text, "1.5");
  EXPECT_EQ(os.str(), " 40\n2.25\n");
}

TEST(DxfFrame, EntitiesSectionWithoutHeader) {
  std::ostringstream os;
  DxfBeginEntities(os);
  DxfGroup(os, "  0", "POINT");
  DxfEndEntities(os);
  // A group is two lines: the code padded to three characters, then the value.
  EXPECT_EQ(os.str(), "  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n  0\nENDSEC\n  0\nEOF\n");

  TSolidObj empty;
  std::ostringstream doc;
  // An empty document still gets the full frame and counts as a success.
  EXPECT_EQ(empty.WriteDxf(doc), 1);
  EXPECT_EQ(doc.str(), "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
}

// ---- an independent reader -------------------------------------------------

constexpr const char* Python = "/usr/bin/python3";

bool HaveEzdxf() {
  // The shell returns 0 only if Python starts and the import works, so a missing interpreter and a
  // missing library both lead to a skip.
  return std::system((std::string(Python) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0;
}

// Runs a Python script on the file and returns what it printed.
std::string RunPython(const std::string& script, const std::string& file) {
  const auto dir = std::filesystem::path(file).parent_path();
  const auto scriptFile = dir / "read.py";
  {
    // The inner scope closes the stream, so the script is fully on disk before Python opens it.
    std::ofstream s(scriptFile);
    s << script;
  }
  const auto outFile = dir / "out.txt";
  const std::string cmd = std::string(Python) + " " + scriptFile.string() + " " + file + " > " +
                          outFile.string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(outFile);
  std::stringstream text;
  text << in.rdbuf();
  // The status comes first and stderr is captured too, so a crashed script shows its traceback in
  // the failed comparison. On Linux this is the raw wait status: exit code 1 reads as 256.
  return "rc=" + std::to_string(rc) + "\n" + text.str();
}

struct DxfExport : public ::testing::Test {
  void SetUp() override {
    ResetSession();
    // Process id and test name keep parallel runs out of each other's folder. The script and its
    // output also land here, so TearDown removes them.
    dir = std::filesystem::temp_directory_path() /
          ("meskora_dxf_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    ResetSession();
    std::filesystem::remove_all(dir);
  }
  // Points go into the session's shared queue, so they must be queued just before the MeasureSolid
  // call meant to use them.
  void Queue(std::initializer_list<TPoint3D> points) {
    for (const auto& p : points) PushInputPoint(p.x, p.y, p.z);
  }
  std::filesystem::path dir;
};

TEST_F(DxfExport, DocumentReadsBackWithItsEntitiesAndCoordinates) {
  if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  TSolidObj doc;
  Queue({TPoint3D(1234.567f, -0.001f, 2.5f)});
  ASSERT_NE(doc.MeasureSolid(siPOINT, false), nullptr);
  Queue({TPoint3D(1, 2, 0), TPoint3D(1001.002f, 4, 0.5f)});
  ASSERT_NE(doc.MeasureSolid(siLINE, false), nullptr);
  // Four points at distance 10 from (500.5, 20), so the fit should give that centre and radius 10.
  Queue({TPoint3D(510.5f, 20, 0), TPoint3D(500.5f, 30, 0), TPoint3D(490.5f, 20, 0),
         TPoint3D(500.5f, 10, 0)});
  ASSERT_NE(doc.MeasureSolid(siLEASTCIRCLE, false), nullptr);
  ASSERT_EQ(doc.GetCount(), 3);

  const std::string file = (dir / "part.dxf").string();
  {
    // The stream must be closed before the reader runs, or the end of the drawing could still be
    // in its buffer.
    std::ofstream os(file);
    ASSERT_EQ(doc.WriteDxf(os), 1);
  }
  const std::string out = RunPython(R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
for e in doc.modelspace():
    t = e.dxftype()
    if t == "POINT": print(t, "%.4f %.4f %.4f" % tuple(e.dxf.location))
    elif t == "LINE": print(t, "%.4f %.4f %.4f" % tuple(e.dxf.start), "%.4f %.4f %.4f" % tuple(e.dxf.end))
    elif t == "CIRCLE": print(t, "%.4f %.4f %.4f" % tuple(e.dxf.center), "%.4f" % e.dxf.radius)
    else: print(t)
)",
                                    file);
  EXPECT_EQ(out,
            "rc=0\n"
            "errors 0\n"
            "POINT 1234.5670 -0.0010 2.5000\n"
            "LINE 1.0000 2.0000 0.0000 1001.0020 4.0000 0.5000\n"
            "CIRCLE 500.5000 20.0000 0.0000 10.0000\n");

  // The frame line by line: no header section, one ENTITIES section, EOF last.
  std::ifstream in(file);
  std::string first[4], line, last;
  // Reads the first four lines; the loop after it runs to the end, leaving the final line in last.
  // The newline after EOF doesn't produce an extra empty line.
  for (auto& l : first) std::getline(in, l);
  while (std::getline(in, line)) last = line;
  EXPECT_EQ(first[0], "  0");
  EXPECT_EQ(first[1], "SECTION");
  EXPECT_EQ(first[3], "ENTITIES");
  EXPECT_EQ(last, "EOF");
}

}  // namespace
