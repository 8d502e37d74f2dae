// What dpkg records as installed: every path that its
// var/lib/dpkg/info/*.list files name (files and directories alike), and
// both sides of each of its diversions, under a root directory (the host's
// "/" in the shipped program, a fixture tree in the tests). Read once, one
// file at a time, into a PathSet of paths relative to the root
// ("usr/bin/ls"). A link at the top of the root (the merged /usr's "bin",
// "lib", "sbin") also gives each path recorded through it under the
// directory it leads to, where the walk finds the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_source.h"
#include "platform/path_set.h"

namespace dos {

struct InstalledPaths {
  enum State {
    kNoDatabase,  // no var/lib/dpkg/info: nothing is recorded
    kListed,      // paths holds every recorded path
    kUnreadable,  // some record could not be read: paths holds the rest,
                  // and what it lacks may be installed all the same
  };
  State state = kNoDatabase;
  PathSet paths;
  std::string problem;  // kUnreadable: which record
};

// Reads every record under root. The walk looks a directory's entries up
// in the scope of its path from root (paths.ScopeOf("var/cache"), then
// Enter for each directory below), its real path: the drive root resolved.
InstalledPaths LoadInstalledPaths(FileSource& files, const std::filesystem::path& root);

// The cheap test before that: whether any record names a path at or below
// one of the directories (given relative to root as the walk would reach
// them, "" for root itself). Reads the records as LoadInstalledPaths does
// but keeps nothing, and stops at the first match; a record that cannot
// be read answers true, so that the load then says so.
bool InstalledPathsMayLieUnder(FileSource& files, const std::filesystem::path& root,
                               const std::vector<std::string>& directories);

// The same test in parts, so that the record files can be searched side by
// side: Prepare finds them (false when their list cannot be read: the
// answer is then yes), and RecordMayHold searches one of them (from any
// thread, each with its own FileSource calls); the answer is yes when any
// one answers true.
struct RecordSearch {
  std::vector<std::filesystem::path> records;  // empty: no database, the answer is no
  std::vector<std::string> lines;              // "/" + each spelling of a directory
};
bool PrepareRecordSearch(FileSource& files, const std::filesystem::path& root,
                         const std::vector<std::string>& directories, RecordSearch& search);
bool RecordMayHold(FileSource& files, const std::filesystem::path& root,
                   const RecordSearch& search, size_t record);
// A number that changes whenever the search's answer may: a hash of the
// lines it looks for and of each record file's name and stamp (inode, size,
// modification time; dpkg writes a record anew and renames it in place).
// A number for what the search looks for alone (the lines): the stamps of
// searches for other drives are kept apart by it.
uint64_t RecordSearchKey(const RecordSearch& search);
// stamps[i] is the stamp of search.records[i], nullopt when it has none
// (taken on any thread, StampOf each).
uint64_t RecordSearchStamp(const RecordSearch& search,
                           const std::vector<std::optional<FileStamp>>& stamps);
// The same with the stamps taken here, one after the other.
uint64_t RecordSearchStamp(FileSource& files, const RecordSearch& search);

}  // namespace dos
