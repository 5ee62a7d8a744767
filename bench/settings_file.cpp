// The settings file with a full compensation table (three tables of 1,000
// points, the most the reader takes): saving it in one update, and reading
// every key back.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/ini/inifile.h"

namespace {

// Times a table of 3,000 keys, M0_0 to M2_999, going through TIniFile. Writing happens between
// BeginUpdate and UpdateFile, so the whole table goes out as one update. Both benchmarks work on a
// file named by process id and tag, and remove it at the end.
std::string TableFile(const char* tag) {
  return (std::filesystem::temp_directory_path() /
          ("meskora_bench_ini_" + std::to_string(getpid()) + "_" + tag + ".ini"))
      .string();
}

void WriteTable(TIniFile& ini) {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 1000; ++i)
      ini.WriteFloat("LookupTable", "M" + std::to_string(t) + "_" + std::to_string(i), i * 0.001 + t);
}

void BM_SaveTableInOneUpdate(benchmark::State& state) {
  const std::string name = TableFile("save");
  for (auto _ : state) {
    // Each pass starts without a file, so it never merges into the last one's keys.
    std::filesystem::remove(name);
    TIniFile ini(name);
    ini.BeginUpdate();
    WriteTable(ini);
    ini.UpdateFile();
  }
  std::filesystem::remove(name);
}

void BM_ReadTable(benchmark::State& state) {
  const std::string name = TableFile("read");
  {
    TIniFile ini(name);
    ini.BeginUpdate();
    WriteTable(ini);
    ini.UpdateFile();
  }
  for (auto _ : state) {
    // A new object per pass, so opening the file is timed along with the lookups.
    TIniFile ini(name);
    double sum = 0;
    for (int t = 0; t < 3; ++t)
      for (int i = 0; i < 1000; ++i)
        sum += ini.ReadFloat("LookupTable", "M" + std::to_string(t) + "_" + std::to_string(i), 0);
    benchmark::DoNotOptimize(sum);
  }
  std::filesystem::remove(name);
}

}  // namespace

BENCHMARK(BM_SaveTableInOneUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond);
