// The switch set: 26 one-byte flags, the default parms string, the immediate
// /Q and /N rules and the normalisation of the switches.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/default_parms.h"

struct Settings {
  uint8_t confirmAny;          // /Q
  uint8_t noConfirm;           // /N
  uint8_t confirmEmptyFile;    // /L
  uint8_t confirmEmptyDir;     // /R
  uint8_t deleteEmptyFiles;    // /F
  uint8_t deleteEmptyDirs;     // /D
  uint8_t multipleFloppies;    // /M
  uint8_t scanOnly;            // /S
  uint8_t showSize;            // /Z
  uint8_t runBatch;            // /E
  uint8_t ignoreAttributes;    // /A
  uint8_t warnings;            // /W
  uint8_t extendedWarnings;    // /X
  uint8_t currentDirOnly;      // /O
  uint8_t scanSubdirs;         // /U, stored inverted
  uint8_t combineTargets;      // /Y
  uint8_t confirmNamedFile;    // /I
  uint8_t autosaveLists;       // /V
  uint8_t useDontRemoveLists;  // /B
  uint8_t useDontScanList;     // /J
  uint8_t dropMissingElements; // /T
  uint8_t addNewElements;      // /K
  uint8_t addDefaultTargets;   // /G
  uint8_t reportDeleted;       // /'
  uint8_t reportFound;         // /"
  uint8_t skipFirstConfirm;    // /C
};

// Sets the field of a switch letter (upper case) to value, with the
// immediate /Q and /N rules; noConfirmSeen is the parser's flag. Returns
// false when the letter names no field.
bool SetSwitch(Settings& settings, char letter, uint8_t value,
               bool& noConfirmSeen);

// Makes the switches consistent, each adjustment once and in this order:
// /" sets /'; /Q clears /N; /S sets /N and clears /B and /J; no /W clears
// /X; /N clears /Q, /L, /R, /I and /W.
void NormaliseSettings(Settings& settings);
