// A test fixture with the in-memory platform installed: a MemoryDos, a
// MemoryConsole and a fresh heap budget, and every program-wide instance
// reset before each test. Code that ends the program throws
// dos::ProgramTerminated; RunToEnd catches it and gives the exit code.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/memory_console.h"
#include "support/memory_dos.h"

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs body; returns the exit code when it ended the program, -1 when it
  // returned normally.
  int RunToEnd(const std::function<void()>& body);

  // A program image whose self-integrity stamp matches it.
  static std::string IntactImage();

  dos::MemoryDos disk;
  dos::MemoryConsole console;
};
