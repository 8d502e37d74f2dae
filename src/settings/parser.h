// The parser of the parms syntax shared by the command line and VELMOR.CFG.
#pragma once

#include <string>
#include <string_view>

// The parms text of the pass being parsed (at most 255 bytes); the caller
// fills it before ParseParms.
extern std::string parmsText;
// Every command-line argument followed by one blank (at most 255 bytes);
// built by ParseParms.
extern std::string joinedCommandLine;

// Word n (from 1) of text, or " " when text has fewer words.
std::string ExtractWord(std::string_view text, int n);
// Switches first, then targets with their suffixes, then the last /G word.
void ReorderParms(std::string& text);
// Fills Settings and the TargetSet from the parms text and the command line.
void ParseParms();
