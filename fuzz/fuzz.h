#pragma once
// What every fuzz target shares. A target defines LLVMFuzzerTestOneInput and
// FuzzSeeds; fuzz.cpp sets up a quiet process (no dialogs, no diagnostics)
// and, when MESKORA_FUZZ_SEEDS names a folder, writes the seeds there and
// exits instead of fuzzing.
//
// Beyond what the sanitizers catch, a target checks the readers' promises
// and aborts when one is broken: a refused input leaves a filled object as
// it was, an accepted one saves and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define FUZZ_CHECK(cond)                                                             \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

// For two strings: on a difference both are printed (escaped) first.
#define FUZZ_CHECK_EQ(a, b)                                                               \
  do {                                                                                    \
    const std::string fuzzA_ = (a), fuzzB_ = (b);                                          \
    if (fuzzA_ != fuzzB_) {                                                               \
      std::fprintf(stderr, "first:  %s\nsecond: %s\n", FuzzEscaped(fuzzA_).c_str(),       \
                   FuzzEscaped(fuzzB_).c_str());                                          \
      FUZZ_CHECK(fuzzA_ == fuzzB_);                                                       \
    }                                                                                     \
  } while (0)

// Printable ASCII as it is, every other byte as \xNN.
std::string FuzzEscaped(const std::string& bytes);

// The seed inputs of the target, made by the project's own writers.
std::vector<std::string> FuzzSeeds();

// A path in the temporary folder, the same for the life of the process, with
// the given suffix (readers that take a file name get their input there).
std::string FuzzTempPath(const std::string& suffix);
void FuzzWriteFile(const std::string& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string FuzzReadFile(const std::string& path);
