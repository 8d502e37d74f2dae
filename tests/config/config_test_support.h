// Shared set-up for the configuration tests: files written as CR LF lines,
// ReadConfig run as at start-up, and the lists shown compactly.
#pragma once

#include <string>
#include <vector>

#include "config/config_reader.h"
#include "config/protected_list.h"
#include "settings/parser.h"
#include "settings/settings.h"
#include "support/test_platform.h"

namespace configtest {

// The lines joined, each ended by CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// "C:\WORK\KEEP.BAK=16/1": path, state and nonEmpty of each element.
inline std::vector<std::string> Elements(const ProtectedList& list) {
  std::vector<std::string> out;
  for (const ListEntry* e = list.first; e; e = e->next)
    out.push_back(e->dir + e->name + e->ext + "=" + std::to_string(static_cast<int>(e->state)) +
                  "/" + std::to_string(e->nonEmpty));
  return out;
}

// The file of the format's description, as the writer lays it out.
inline const std::vector<std::string>& ExampleFile() {
  static const std::vector<std::string> lines = {
      "Parms: /Q+ BAK TMP",
      "",
      "Don't scan:",
      "   C:\\DOS\\ 0",
      "",
      "Don't remove files:",
      " * C:\\WORK\\KEEP.BAK",
      "   C:\\WORK\\EMPTY.TMP 0",
      "",
      "Don't remove dirs:",
      "   C:\\TEMP\\ 0",
  };
  return lines;
}

class ConfigTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    disk.AddDir("C:\\VELMOR");
    run().runState.exePath = disk.ExecutablePath();  // C:\VELMOR\VELMOR.EXE
  }

  // A new start of the program on the same disk.
  void Restart() {
    NewRun();
    console.Clear();
    run().runState.exePath = disk.ExecutablePath();
  }

  // ReadConfig as at start-up, with the command tail and the keys typed.
  int Read(const std::string& tail = "", const std::string& keys = "") {
    disk.SetCommandTail(tail);
    console.AddKeys(keys);
    run().config.parmsText = std::string(DefaultParms);
    return RunToEnd([this] {
      ReadConfig(run().dos, run().console, run().config, run().lists,
                 run().settings, run().targetSet, run().runState);
    });
  }

  bool Shown(const std::string& text) const {
    return console.Transcript().find(text) != std::string::npos;
  }
};

}  // namespace configtest
