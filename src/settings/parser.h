// The parser of the parms syntax shared by the command line and VELMOR.CFG.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings.h"
#include "settings/target_set.h"

// Word n (from 1) of text, or " " when text has fewer words.
std::string ExtractWord(std::string_view text, int n);
// Switches first, then targets with their suffixes, then the last /G word.
void ReorderParms(std::string& text);
// What a parse built: the switches, the targets, and every argument of the
// command tail followed by one blank (at most 255 bytes).
struct ParsedParms {
  Settings settings{};
  TargetSet targets;
  std::string joinedCommandLine;
};

// Parses parms (the built-in defaults, then the configuration's parms line),
// then the arguments of the command tail, then the default targets where
// none are left to search. A word in error, a help switch and an empty
// search end the program; their screens go to console, and the drives
// present are those of dos.
ParsedParms ParseParms(dos::Dos& dos, dos::Console& console,
                       std::string_view parms, std::string_view commandTail);
// Makes a parse the run's settings, targets and joined command line.
void AdoptParms(ParsedParms parsed, Settings& settings, TargetSet& targets,
                std::string& joinedCommandLine);
