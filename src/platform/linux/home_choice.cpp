// The program's home chosen from the settings and the run's places, and
// the escaped name of a start directory's own home.
#include "platform/linux/home_choice.h"

#include <cstdio>

#include "platform/dos_names.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/system_dirs.h"

namespace dos {
namespace {

constexpr size_t kLongestTreeName = 200;
constexpr size_t kKeptOfALongName = 180;

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The characters that systemd's escaping keeps as they are.
bool KeptAsItIs(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == ':' || c == '_' || c == '.';
}

void AppendEscaped(std::string& out, char c) {
  char code[5];
  std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
  out += code;
}

// A portable install: the program lies on a drive the user mapped, and not
// in the installed system (an installed /usr/bin/velmor is no portable one).
bool IsPortable(const HomePlaces& places) {
  if (!IsAbsolute(places.programDir)) return false;
  std::vector<std::string> rest;
  return LongestRootOf(places.driveRoots, places.programDir, rest) >= 0 &&
         !IsSystemPath(places.hostRoot, places.programDir);
}

}  // namespace

std::string TreeHomeName(std::string_view startDir) {
  // The components without empty ones and ".", joined by "/" again, as
  // systemd simplifies a path before it escapes it.
  std::string simple;
  size_t pos = 0;
  while (pos < startDir.size()) {
    size_t end = startDir.find('/', pos);
    if (end == std::string_view::npos) end = startDir.size();
    const std::string_view part = startDir.substr(pos, end - pos);
    if (!part.empty() && part != ".") {
      if (!simple.empty()) simple += '/';
      simple.append(part);
    }
    pos = end + 1;
  }
  if (simple.empty()) return "-";
  std::string name;
  for (size_t i = 0; i < simple.size(); ++i) {
    const char c = simple[i];
    if (c == '/') {
      name += '-';
    } else if (KeptAsItIs(c) && !(i == 0 && c == '.')) {
      name += c;  // a leading dot is escaped: no hidden name
    } else {
      AppendEscaped(name, c);
    }
  }
  if (name.size() <= kLongestTreeName) return name;
  char hash[10];
  std::snprintf(hash, sizeof hash, "~%08x", Fnv1a(name));
  return name.substr(0, kKeptOfALongName) + hash;
}

bool ChooseHome(const HomeSettings& settings, const HomePlaces& places,
                std::string& home, std::string& error, std::string* apart) {
  if (apart != nullptr) apart->clear();
  if (!settings.velmorHome.empty()) {
    if (!IsAbsolute(settings.velmorHome)) {
      error = "VELMOR_HOME: " + settings.velmorHome + " is not an absolute directory";
      return false;
    }
    home = settings.velmorHome;
    return true;
  }
  if (IsPortable(places)) {
    home = places.programDir;
    return true;
  }
  if (IsAbsolute(settings.xdgConfigHome)) {
    home = settings.xdgConfigHome + "/velmor";
  } else if (IsAbsolute(settings.userHome)) {
    home = settings.userHome + "/.config/velmor";
  } else {
    error = "VELMOR_HOME: not set, and neither XDG_CONFIG_HOME nor HOME is an "
            "absolute directory";
    return false;
  }
  if (settings.driveMapGiven) return true;
  if (apart != nullptr) *apart = home;
  home += "/trees/" + TreeHomeName(places.startDir);
  return true;
}

}  // namespace dos
