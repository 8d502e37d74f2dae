// The process side of the Linux Dos: the environment (PATH in DOS form),
// the command tail in the code page, the running program's image, the
// start of a child program (a host program, or a batch file run by
// /bin/sh), with the console handed over while it runs, and the end of the
// program.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/linux/path_resolver.h"
#include "platform/linux/program_home.h"
#include "platform/linux/read_ahead.h"
#include "platform/linux/view_cache.h"

namespace dos {

class HostProcess {
 public:
  // args: the program's arguments (argv[1..]); programFile: its own file.
  // paths and home outlive the process side; readAhead may be null.
  HostProcess(CodePage cp, std::vector<std::string> args, std::string programFile,
              PathResolver& paths, ViewCache& views, const ProgramHome& home,
              ReadAhead* readAhead)
      : cp_(cp), args_(std::move(args)), programFile_(std::move(programFile)),
        paths_(paths), views_(views), home_(home), readAhead_(readAhead) {}

  // The console that a child program shares the terminal with (suspended
  // while it runs) and that Terminate finishes; not owned; may be null.
  void UseConsole(Console* console) { console_ = console; }

  // A line for the user from the host (such as why the run must end), on
  // standard error after what the console has still to show.
  void TellUser(const std::string& line);

  std::string GetEnv(const std::string& name);
  std::string CommandTail();
  int ReadExecutableImage(std::string& image);
  int Exec(const std::string& program, const std::string& tail);
  [[noreturn]] void Terminate(int exitCode);

 private:
  int RunChild(const std::string& file, const std::vector<std::string>& args,
               bool searchPath);
  std::string UpCase(const std::string& name) const;

  CodePage cp_;
  std::vector<std::string> args_;
  std::string programFile_;
  PathResolver& paths_;
  ViewCache& views_;
  const ProgramHome& home_;
  ReadAhead* readAhead_;
  Console* console_ = nullptr;
};

}  // namespace dos
