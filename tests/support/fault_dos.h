// A fault-injecting Dos for tests of the failure paths: it wraps another Dos
// (the in-memory one or the host's), forwards every call, and makes chosen
// operations fail with chosen DOS codes by rules; it logs every call it saw.
//
//   dos::FaultDos faults(disk);
//   faults.AddRule({.op = dos::FaultOp::Exec, .code = dos::kNotEnoughMemory,
//                   .times = 1});            // the first Exec fails, then ok
//   faults.AddRule({.op = dos::FaultOp::WriteLine, .code = dos::kAccessDenied,
//                   .path = "VELMOR.REP", .after = 3});  // disk full
//
// A failed call is not forwarded: the wrapped Dos stays as it was. A failed
// WriteLine stands for a full disk: every later line of that writer fails
// with the same code, and its Close reports that code too; a replace
// writer's target then keeps its old content, an append writer keeps the
// lines written before the failure.
#pragma once

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos {

enum class FaultOp {
  DriveMap,
  ChangeDirectory,
  FindFirst,
  FindNext,
  GetAttributes,
  SetAttributes,
  CreateFile,
  DeleteFile,
  RemoveDirectory,
  OpenRead,
  ReadLine,
  OpenAppend,
  OpenReplace,
  WriteLine,
  Close,
  Exec,
  ReadExecutableImage,
  ClaimForRun,
};

// The text that a rule's path part is looked for in, and that the log keeps:
// the path or pattern of the call; for FindNext the pattern of its search,
// for ReadLine, WriteLine and Close the path the file was opened with, for
// Exec the program, a blank and the tail, for DriveMap the letter and ":".
struct FaultRule {
  static constexpr int kForever = INT_MAX;
  FaultOp op = FaultOp::FindFirst;
  int code = kAccessDenied;
  std::string path{};  // must occur in the call's text; empty: every call
  int after = 0;     // matching calls that succeed before the first failure
  int times = kForever;  // failures before the calls succeed again
};

struct FaultCall {
  FaultOp op;
  std::string path;
  int result;
  bool injected;  // the result came from a rule, not from the wrapped Dos
};

class FaultDos : public Dos {
 public:
  explicit FaultDos(Dos& inner) : inner_(inner) {}

  void AddRule(const FaultRule& rule) { rules_.push_back({rule, 0, 0}); }
  // Shorthand: every matching call of op fails with code.
  void FailAlways(FaultOp op, int code, const std::string& path = "") {
    AddRule({.op = op, .code = code, .path = path});
  }
  void ClearRules() { rules_.clear(); }

  const std::vector<FaultCall>& Calls() const { return calls_; }
  // How many calls of op were seen (with path in their text, when given).
  int CountCalls(FaultOp op, const std::string& path = "") const;
  void ClearCalls() { calls_.clear(); }

  // Dos.
  int DriveMap(char letter) override;
  char CurrentDrive() override { return inner_.CurrentDrive(); }
  std::string GetCurrentDirectory(char drive) override {
    return inner_.GetCurrentDirectory(drive);
  }
  int ChangeDirectory(const std::string& path) override;
  int FindFirst(const std::string& pattern, uint8_t attrMask,
                std::unique_ptr<DirSearch>& search, DirEntry& entry) override;
  int GetAttributes(const std::string& path, uint8_t& attr) override;
  int SetAttributes(const std::string& path, uint8_t attr) override;
  int CreateFile(const std::string& path) override;
  int DeleteFileWiped(const std::string& path) override;
  int RemoveDirectory(const std::string& path) override;
  int OpenTextRead(const std::string& path,
                   std::unique_ptr<TextReader>& reader) override;
  int OpenTextAppend(const std::string& path,
                     std::unique_ptr<TextWriter>& writer) override;
  int OpenTextReplace(const std::string& path,
                      std::unique_ptr<TextWriter>& writer) override;
  int ClaimForRun(const std::string& path) override;
  std::string GetEnv(const std::string& name) override {
    return inner_.GetEnv(name);
  }
  std::string CommandTail() override { return inner_.CommandTail(); }
  std::string ExecutablePath() override { return inner_.ExecutablePath(); }
  std::string HostPathToShow(const std::string& dosPath) override {
    return inner_.HostPathToShow(dosPath);
  }
  void Journal(const JournalEvent& event) override { inner_.Journal(event); }
  int ReadExecutableImage(std::string& image) override;
  int Exec(const std::string& program, const std::string& tail) override;
  [[noreturn]] void Terminate(int exitCode) override {
    inner_.Terminate(exitCode);
    std::abort();  // not reached: the wrapped Dos ends the program
  }

 private:
  class Search;
  class Reader;
  class Writer;
  struct ActiveRule {
    FaultRule rule;
    int seen;    // matching calls let through before the failures
    int failed;  // failures injected so far
  };

  // The code a rule injects for this call, or kOk to forward it.
  int Injected(FaultOp op, const std::string& path);
  void Log(FaultOp op, const std::string& path, int result, bool injected);
  // Runs the call through the rules: forward() when no rule fires. Logs.
  template <typename Forward>
  int Run(FaultOp op, const std::string& path, Forward forward);

  Dos& inner_;
  std::vector<ActiveRule> rules_;
  std::vector<FaultCall> calls_;
};

}  // namespace dos
