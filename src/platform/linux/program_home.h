// The program's home on a Linux host: the host directory that stands for
// the one VELMOR.EXE would be in, where VELMOR.CFG and VELMOR.REP are
// kept (home_choice.h says which one it is). At start it is made when
// missing, taken for this run alone (one run at a time per home), and
// named in DOS form: its DOS path on the drive that holds it, else the
// root of an unlisted drive of its own. The directory of a VELMOR.CFG used
// outside the home is taken for the run the same way.
#pragma once

#include <string>

#include "platform/linux/drive_map.h"
#include "platform/linux/path_resolver.h"
#include "platform/linux/run_lock.h"

namespace dos {

class ProgramHome {
 public:
  // drives and paths outlive the home.
  ProgramHome(DriveTable& drives, PathResolver& paths) : drives_(drives), paths_(paths) {}

  // Makes the home at hostDir (absolute) when it is missing, the home 0700
  // and its missing parents as `mkdir -p` makes them, but never on a
  // read-only drive; takes it for this run; and names it. False, with the
  // one line to show, when it cannot be made or locked, another run holds
  // it, or it lies on no drive and no letter is left for it. ownDrive:
  // the home is named by a drive of its own even when it lies on a mapped
  // drive (whose listings then leave it out).
  bool Prepare(const std::string& hostDir, bool ownDrive, std::string& error);
  // Takes the host directory of a file that the run uses outside the home
  // (VELMOR.CFG) for this run as the home is taken; what names it in the
  // error line.
  bool Claim(const std::string& hostDir, const std::string& what, std::string& error);

  // The home as a DOS path.
  const std::string& DosDir() const { return dos_; }
  // The DOS path of VELMOR.EXE in the home.
  std::string ExecutablePath() const;

 private:
  // Makes the missing home; false with error.
  bool Make(const std::string& hostDir, std::string& error);
  // The home's DOS path, on a drive or on one of its own.
  bool Name(const std::string& resolved, bool ownDrive, std::string& error);

  DriveTable& drives_;
  PathResolver& paths_;
  RunLocks locks_;
  std::string dos_;  // the program's home, as a DOS path
};

}  // namespace dos
