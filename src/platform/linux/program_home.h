// The program's home on a Linux host: the DOS directory that stands for
// the one VELMOR.EXE would be in, where VELMOR.CFG is kept. It is the first
// of the asked home (VELMOR_HOME or its default), the running program's
// directory and the startup directory that has a DOS path within the
// limits; the asked home need not exist yet, and is made, with its
// parents, only when a file is first written in it.
#pragma once

#include <string>

#include "platform/code_page.h"
#include "platform/linux/mount_table.h"
#include "platform/linux/path_resolver.h"

namespace dos {

class ProgramHome {
 public:
  // mounts and paths outlive the home.
  ProgramHome(CodePage cp, MountTable& mounts, PathResolver& paths)
      : cp_(cp), mounts_(mounts), paths_(paths) {}

  // Chooses the home: askedHome (a host directory, perhaps not made yet;
  // empty: none), else the directory of programFile, else startupDir (a
  // DOS path).
  void Choose(const std::string& askedHome, const std::string& programFile,
              const std::string& startupDir);
  // The home as a DOS path.
  const std::string& DosDir() const { return dos_; }
  // The DOS path of VELMOR.EXE in the home.
  std::string ExecutablePath() const;
  // Before a file is written: the home that does not exist yet is made
  // (with its parents) when the path names a file in it.
  void MakeFor(const std::string& path);

 private:
  // The DOS path that a host directory has, or will have once it is made
  // with its missing parents; false when it cannot have one within the
  // limits. missing: it does not exist yet.
  bool FutureDosPathOf(const std::string& hostDir, std::string& dosPath,
                       bool& missing);

  CodePage cp_;
  MountTable& mounts_;
  PathResolver& paths_;
  std::string dos_;     // the program's home, as a DOS path
  std::string toMake_;  // its host path while it does not exist yet
};

}  // namespace dos
