/*
 * Covers the replaceable tick source, including its 32-bit wrap, and focus without a widget
 * application.
 */
#include "platform/win32/system.h"

#include <gtest/gtest.h>

TEST(TickCount, TestClockReplacesAndRestores) {
  DWORD fake = 0xFFFFFFF0u;
  TTickSource old = SetTickCountSource([&] { return fake; });
  const DWORD start = GetTickCount();
  // 0xFFFFFFF0 + 0x20 leaves 0x10, and the unsigned difference from start is still 0x20.
  fake += 0x20;  // wraps past 2^32
  EXPECT_EQ(GetTickCount() - start, 0x20u);
  SetTickCountSource(std::move(old));

  const DWORD a = GetTickCount();
  Sleep(20);
  const DWORD elapsed = GetTickCount() - a;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(Focus, NoWidgetWithoutWidgetApplication) { EXPECT_EQ(GetFocus(), nullptr); }
