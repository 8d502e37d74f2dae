// The target set: drives in scan order, extension masks in matching order
// and file names, with their limits, checks and the merge of covered masks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/dos.h"

struct ExtMask {
  uint8_t length = 0;     // 0..4
  char text[4] = {};      // "." and up to three bytes; 00h past the length
  uint8_t mustMatch[4] = {};  // per position of text; [0] is the dot
  uint8_t complementary = 0;
  uint8_t exclude = 0;
  // Positions 1 to 3 of text where mustMatch is set, a byte each of a word
  // (position 1 lowest), and the bytes they must hold there: what matching
  // compares at once. Set by AddExtMask with text and mustMatch.
  uint32_t mustMask = 0;
  uint32_t mustBytes = 0;
};

struct TargetSet {
  uint16_t driveCount = 0;
  // A drive word was given, whether its drive is present or not: a run
  // whose named drives are all absent scans nothing, not the current drive.
  bool drivesNamed = false;
  uint16_t maskCount = 0;
  // The index of the mask that /! and /- act on; -1 before the first.
  int16_t currentMask = -1;
  uint16_t nameCount = 0;
  char drives[26] = {};       // the drive letters, in scan order
  ExtMask masks[20];          // in matching order
  std::string names[20];
};

extern const std::string_view DefaultTargets;

// The parser's pass flags that the operations consult.
struct ParserState {
  bool configPass = false;
  bool mergePass = false;
  bool defaultsPending = false;
  bool drivesStarted = false;
  bool masksStarted = false;
  bool namesStarted = false;
  bool noConfirmSeen = false;
};

struct Settings;

// The operations of the parser's words on the targets t, under the pass
// flags of the parse (which they update) and its switches. A parameter
// error goes to console; the drives present are those of dos.
void AddDrive(dos::Dos& dos, dos::Console& console, TargetSet& t,
              ParserState& parserState, char letter);
bool DrivePresent(dos::Dos& dos, char letter);
void AddExtMask(dos::Console& console, TargetSet& t, ParserState& parserState,
                const Settings& settings, std::string_view text,
                std::string_view word);
void AddFileName(dos::Console& console, TargetSet& t, ParserState& parserState,
                 const Settings& settings, std::string_view word);
// Drops every mask that another one covers.
void MergeMasks(TargetSet& t);
// No file name and no mask that is not an exclusion.
bool NothingToSearch(const TargetSet& t);
