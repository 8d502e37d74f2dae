// Which host directory is the program's home on a Linux host: VELMOR_HOME;
// else the running program's own directory when it lies on a mapped drive
// outside the installed system (a portable install); else the user's
// configuration directory ($XDG_CONFIG_HOME/velmor, $HOME/.config/velmor),
// and with no drive map one home below it for each start directory, so
// that a DOS path saved in VELMOR.CFG always names the same host file. The
// start directory is never the home because the run started there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The settings the home is chosen from, as the environment gives them.
struct HomeSettings {
  std::string velmorHome;     // VELMOR_HOME; empty when unset
  std::string xdgConfigHome;  // XDG_CONFIG_HOME; used only when absolute
  std::string userHome;       // HOME; used only when absolute
  bool driveMapGiven = true;  // VELMOR_DRIVES is set
};

// What the host knows about the run: every path absolute, links resolved.
struct HomePlaces {
  std::string programDir;               // the running program's directory
  std::vector<std::string> driveRoots;  // the roots of the mapped drives
  std::string startDir;                 // the directory the run started in
  std::string hostRoot = "/";           // where the system's directories are
};

// The home's host directory (it need not exist yet). False, with a
// one-line error naming VELMOR_HOME, when VELMOR_HOME is not absolute or
// nothing gives a directory. apart (when not null) is set to the
// directory of the program's own homes when the home is one of trees/
// (no map: C: is the start directory, and a start above the user's
// configuration would hold the homes in the tree being cleaned), else
// emptied.
bool ChooseHome(const HomeSettings& settings, const HomePlaces& places,
                std::string& home, std::string& error, std::string* apart = nullptr);

// The name of the home of a start directory below "trees/": the path
// escaped as `systemd-escape --path` escapes it ("/home/u/proj" gives
// "home-u-proj", "/" gives "-"); one longer than 200 bytes keeps its first
// 180, then "~" and the FNV-1a of the whole escaped name in 8 hexadecimal
// digits, so that it stays a valid file name.
std::string TreeHomeName(std::string_view startDir);

}  // namespace dos
