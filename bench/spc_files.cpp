// Writing and reading an SPC program of 20 tests with 50,000 samples each
// (the line form of the .spr file, from and to memory).
#include <benchmark/benchmark.h>

#include <sstream>

#include "spc/spcfiles.h"

namespace {

// Builds one program in memory that serves both directions: written to a string stream, and read
// back from such a text. A million samples pass through in each iteration.
TSpcPrg MakeProgram() {
  TSpcPrg prg("PrgSpcVcl");
  prg.Period = 20;
  for (int t = 0; t < 20; ++t) {
    TSpcTest test("D" + std::to_string(t), TFeature("D" + std::to_string(t), 10, 10.1f, 9.9f, 1));
    for (int i = 0; i < 50000; ++i) test.Add(TTest(10.0f + 0.001f * ((i * 37 + t) % 101 - 50)));
    prg.AddCode(TSpcCode(t, 0).GetValue(), test);
  }
  return prg;
}

void BM_WriteSpcProgram(benchmark::State& state) {
  const TSpcPrg prg = MakeProgram();
  for (auto _ : state) {
    std::ostringstream os;
    WriteSpcProgram(os, prg);
    benchmark::DoNotOptimize(os.str().size());
  }
}
BENCHMARK(BM_WriteSpcProgram)->Unit(benchmark::kMillisecond);

void BM_ReadSpcProgram(benchmark::State& state) {
  std::ostringstream os;
  // The text is written once before the timing, so the loop measures reading alone.
  WriteSpcProgram(os, MakeProgram());
  const std::string data = os.str();
  for (auto _ : state) {
    // A new program per pass, so nothing read earlier piles up; freeing it is timed too.
    TSpcPrg prg;
    benchmark::DoNotOptimize(ReadSpcProgram(prg, data));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ReadSpcProgram)->Unit(benchmark::kMillisecond);

}  // namespace
