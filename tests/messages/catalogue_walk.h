// A walk over one message catalogue: every text under its key, and every
// assembling function called with fixed sample values. The walk is compiled
// once per catalogue, with the catalogue's namespace renamed to msg_en or
// msg_ru, so one test program can compare the two editions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct CatalogueEntry {
  std::string key;   // the catalogue name; a function's sample in brackets
  std::string text;  // bytes of the catalogue's code page
};

struct CatalogueWalk {
  std::vector<CatalogueEntry> entries;
  size_t parmsPauseAfter = 0;
};

// The sample values handed to the functions; none needs shortening.
inline constexpr char kSampleDir[] = "C:\\TEMP\\";
inline constexpr char kSamplePath[] = "C:\\TEMP\\FOO.BAK";
inline constexpr char kSampleName[] = "FOO";
inline constexpr char kSampleBatch[] = "C:\\BIN\\VELMOR.BAT";
inline constexpr char kSampleDrive = 'A';
inline constexpr char kSampleHostPath[] = "temp/my notes.bak~";

namespace msg_en {
CatalogueWalk WalkCatalogue();
}
namespace msg_ru {
CatalogueWalk WalkCatalogue();
}
