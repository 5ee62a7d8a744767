#pragma once
// Per-pixel loops are plain C++ that the compiler vectorises. On x86-64 a
// function marked PIXEL_LOOPS is built twice, for the machine's baseline
// (SSE2) and for AVX2, and the loader picks the one the processor runs;
// everything it calls is inlined into it, so the whole loop nest gets the
// wider registers. Both builds compute the same results: only the vector
// width differs (no fused multiply-add, -ffp-contract=off).
// Only GCC: clang 14 names the clones so that calls from other files,
// which see a plain declaration, do not link; clang builds (the fuzz
// targets) take the baseline loops. Nor under ThreadSanitizer: the loader
// runs the clone resolver before the sanitizer's runtime is up, and the
// instrumented resolver crashes the program before main.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__)
#define PIXEL_LOOPS __attribute__((target_clones("avx2", "default"), flatten))
#else
#define PIXEL_LOOPS
#endif
