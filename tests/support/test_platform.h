// A test fixture over the in-memory platform: a MemoryDos, a MemoryConsole,
// a fresh heap budget and a fresh Run that is handed the three (nothing is
// installed program-wide), whose exit path is registered. Code that ends the
// program throws dos::ProgramTerminated; RunToEnd catches it and gives the exit
// code.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "run/exit_handler.h"
#include "scan/run.h"
#include "support/memory_console.h"
#include "support/memory_dos.h"

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the run with a new one, with its own exit path registered:
  // over the same disk and console, or over the ones given.
  void NewRun();
  void NewRun(dos::Dos& dos, dos::Console& console);
  // Puts the run onto another disk and console (a fault-injecting wrapper,
  // a recording console), keeping what it holds.
  void UsePlatform(dos::Dos& dos, dos::Console& console);

  // Runs body; returns the exit code when it ended the program, -1 when it
  // returned normally.
  int RunToEnd(const std::function<void()>& body);

  // A program image whose self-integrity stamp matches it.
  static std::string IntactImage();

  dos::MemoryDos disk;
  dos::MemoryConsole console;
  dos::HeapBudget heap;
  std::unique_ptr<::Run> runObject;
  std::unique_ptr<ProgramExit> exitPath;
  // The run of the test, made by SetUp and NewRun.
  ::Run& run() { return *runObject; }
};
