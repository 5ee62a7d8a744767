// Parsing 100,000 replies of each readout family from memory: text lines of
// every text family, SW 3000 and DC 3000 frames, Fiber Computer blocks and
// CNC stage replies.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "readout/machinekinds.h"
#include "readout/replyparse.h"

namespace {

// Each benchmark first builds 100,000 replies as strings, outside the timing, and then runs one
// parser over all of them per pass. The text families share BM_TextFamily, which picks its row of
// kFamilies by the benchmark's argument; binary frames, fixed-width blocks and CNC replies have
// their own generators. Every pass adds up something from the results and hands it to
// DoNotOptimize, so the parsing cannot be dropped.
constexpr int kReplies = 100000;

// A kind of the family and a reply with %d where a changing number goes.
struct TFamilyLine {
  const char* Name;
  int Kind;
  // Must hold exactly one int conversion, as Lines passes one int, and the filled text must fit
  // its 64-byte buffer.
  const char* Format;
} const kFamilies[] = {
    {"TMarked", ACURITE, "X%d.345Y-3.2Z0T\r"},
    {"CommaPair", NIKON2, "%d.5,7.25\r"},
    {"CommaTriple", NIKONSC213NEW2, "%d,2.5,-3\r"},
    {"LetteredPair", NIKONSC112NEW2, "X %d.5 Y -2.5\r"},
    {"LetteredTriple", ES_5_3AXIS, "X%d.1Y2.2Z3.3\r"},
    {"TwoStep", SONY, "Y: %d.125\r"},
    {"ColonLine", MPC5DELTRONIC, "X:%d.5\r"},
    {"LinePerAxis", STCOUNTER, "X-%d.345mm\r"},
    {"CommaCut", MUTUOYOKS2, "X: %d.5,Y: 3.0,Z: 1,\n"},
    {"Equals", HEIDENHAIN, "Y= -%d.5 R\r"},
    {"LineCounted", MICROVUQ16NEW, "  %d.5\r"},
    {"Fagor", FAGUR, "Y: %d.25\r"},
    {"Multiplexer", MUTUOYO, "01B+%d.345\r"},
    {"FilteredPair", ORAMA, "X+%d,500 Y-3,25\r"},
    {"NumberedPair", P300, "1 %d.5 -3\r"},
    // A zero is read twice (a text number reads 0 for no number too), a
    // value that is no number refuses the reply.
    {"TMarkedZeros", ACURITE, "X0.%03dY0Z-0T\r"},
    {"TMarkedNoNumber", ACURITE, "X#%dY-3.2Z0T\r"},
};

std::vector<std::string> Lines(const char* format) {
  std::vector<std::string> lines;
  lines.reserve(kReplies);
  char buf[64];
  for (int i = 0; i < kReplies; ++i) {
    // The number runs from 0 to 999 and starts again, so the replies vary in length as well as in
    // value.
    std::snprintf(buf, sizeof buf, format, i % 1000);
    lines.emplace_back(buf);
  }
  return lines;
}

void BM_TextFamily(benchmark::State& state) {
  const TFamilyLine& f = kFamilies[state.range(0)];
  state.SetLabel(f.Name);
  const std::vector<std::string> lines = Lines(f.Format);
  const bool en[3] = {true, true, true};
  for (auto _ : state) {
    // The parse state is new for each pass and shared by all its lines, so every pass starts
    // alike.
    TTextState st;
    int points = 0;
    for (const std::string& l : lines) points += ParseTextReply(f.Kind, l.data(), l.size(), en, st).Point;
    benchmark::DoNotOptimize(points);
  }
  state.SetItemsProcessed(state.iterations() * kReplies);
}
// DenseRange includes its upper end, hence the - 1. A row added to kFamilies gets its benchmark
// without a change here.
BENCHMARK(BM_TextFamily)->DenseRange(0, static_cast<int>(sizeof kFamilies / sizeof kFamilies[0]) - 1)->Unit(benchmark::kMillisecond);

std::vector<std::string> Frames(bool dc3000) {
  std::vector<std::string> frames;
  frames.reserve(kReplies);
  for (int i = 0; i < kReplies; ++i) {
    std::string f(kBcdFrameSize, '\0');
    f[0] = static_cast<char>(0xFE);
    f[1] = static_cast<char>(dc3000 ? 0x21 : (i & 7));
    f[2] = static_cast<char>(dc3000 ? 0x11 : 0);
    for (int b = 0; b < 12; ++b) {
      const int d = (i + b) % 100;
      // Packs two decimal digits into a byte, tens in the high half: 47 becomes 0x47. The twelve
      // bytes fill positions 3 to 14, after the three header bytes.
      f[static_cast<std::size_t>(3 + b)] = static_cast<char>((d / 10) << 4 | (d % 10));
    }
    frames.push_back(f);
  }
  return frames;
}

void BM_BcdFrames(benchmark::State& state) {
  const bool dc3000 = state.range(0) == 1;
  state.SetLabel(dc3000 ? "DC3000" : "SW3000");
  const std::vector<std::string> frames = Frames(dc3000);
  const int kind = dc3000 ? DC3000 : SW2100;
  for (auto _ : state) {
    float sum = 0;
    for (const std::string& f : frames)
      sum += ParseBcdFrame(kind, reinterpret_cast<const unsigned char*>(f.data()), f.size()).Value[0];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kReplies);
}
BENCHMARK(BM_BcdFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FiberBlocks(benchmark::State& state) {
  std::vector<std::string> blocks;
  char buf[32];
  for (int i = 0; i < kReplies; ++i) {
    // Two right-aligned fields of seven characters and two filling ones, 16 in all. The longest
    // negative number, -99999, takes six, so the fields never run together.
    std::snprintf(buf, sizeof buf, "%7d%7dxx", i % 9999999, -(i % 999999));
    blocks.emplace_back(buf, kFiberBlockSize);
  }
  for (auto _ : state) {
    int points = 0;
    for (const std::string& b : blocks) points += ParseFiberBlock(b.data(), b.size(), true).Point;
    benchmark::DoNotOptimize(points);
  }
  state.SetItemsProcessed(state.iterations() * kReplies);
}
BENCHMARK(BM_FiberBlocks)->Unit(benchmark::kMillisecond);

void BM_CncReplies(benchmark::State& state) {
  std::vector<std::string> replies;
  char buf[64];
  for (int i = 0; i < kReplies; ++i) {
    // The code byte alternates, 0x91 for even i and 0x90 for odd. For i = 3 the text between the
    // end bytes is 0x90 followed by " 3 -3 1".
    std::snprintf(buf, sizeof buf, "\x11%c %d %d %d\x13", i % 2 ? 0x90 : 0x91, i, -i, i / 2);
    replies.emplace_back(buf);
  }
  const bool en[3] = {true, true, true};
  for (auto _ : state) {
    int points = 0;
    for (const std::string& r : replies) points += ParseCncReply(r.data(), r.size(), en, 0, 0.0f).Point;
    benchmark::DoNotOptimize(points);
  }
  state.SetItemsProcessed(state.iterations() * kReplies);
}
BENCHMARK(BM_CncReplies)->Unit(benchmark::kMillisecond);

}  // namespace
