// An in-memory DOS machine for unit tests: drives holding trees of DOS-named
// directories and files, current directories, environment, command tail,
// a log of Exec calls, and Terminate that throws ProgramTerminated instead
// of ending the process. Semantics follow the host layer: read-only drives
// refuse changes with 150, a drive that is not ready fails its listings with
// 152, a read-only file refuses deletion with 5, a non-empty directory
// refuses removal with 5, entries are listed in name order. As on the host,
// a file is deleted only while it is as the last listing showed it (else
// 5), Set File Attributes changes only a file's read-only mark (and, for a
// file with other links, nothing: the call answers 0 and only the entry
// shows the mark cleared), and a new file needs a valid DOS name (else 3).
// tests/platform/dos_contract_test.cpp holds it to the Linux DOS.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos {

struct ProgramTerminated {
  int exitCode;
};

class MemoryDos : public Dos {
 public:
  struct Node {
    uint8_t attr = kArchive;
    uint32_t time = 0x21010000;  // 1 Aug 1996 00:00:00
    int64_t size = -1;           // -1: the size of content
    std::string content;         // the bytes of a file
    std::map<std::string, Node> children;  // of a directory, by DOS name
    int links = 1;                 // names of a file, here and elsewhere
    bool readOnlyLifted = false;   // cleared by the program, kept on disk
    uint64_t id = NewId();         // a new file is a new id
    bool IsDir() const { return (attr & kDirectory) != 0; }
    // The attributes as the program sees them.
    uint8_t Attr() const {
      return readOnlyLifted ? static_cast<uint8_t>(attr & ~kReadOnly) : attr;
    }
    static uint64_t NewId();
  };
  struct ExecCall {
    std::string program;
    std::string tail;
  };

  // Drive C: mapped and empty; the current directory is its root.
  MemoryDos();

  // Set-up. Paths are full DOS paths; missing parent directories are made.
  void MapDrive(char letter, bool readOnly = false, bool ready = true);
  void UnmapDrive(char letter);
  void AddDir(const std::string& path, uint8_t attr = kDirectory);
  void AddFile(const std::string& path, const std::string& content = "",
               uint8_t attr = kArchive, uint32_t time = 0x21010000);
  // A file whose size is given without content (large sizes).
  void AddSizedFile(const std::string& path, int64_t size,
                    uint8_t attr = kArchive, uint32_t time = 0x21010000);
  // Another program writes to an existing file: same file, new content.
  void WriteToFile(const std::string& path, const std::string& content,
                   uint32_t time = 0x21010000);
  // The file has links other than this name (links names in all).
  void SetLinks(const std::string& path, int links);
  void SetCurrentDirectory(const std::string& path);  // "C:\WORK"; sets drive
  void SetEnv(const std::string& name, const std::string& value);
  void SetCommandTail(const std::string& tail) { tail_ = tail; }
  void SetExecutablePath(const std::string& path) { exePath_ = path; }
  void SetExecutableImage(const std::string& image) { image_ = image; }
  void SetExecResult(int code) { execResults_ = {code}; }
  void SetExecResults(std::vector<int> codes) { execResults_ = codes; }
  // The host path that HostPathToShow gives for a DOS path (a directory's
  // without its trailing "\"); none is shown for any other.
  void SetHostPath(const std::string& dosPath, const std::string& hostPath) {
    hostPaths_[dosPath] = hostPath;
  }

  // Inspection.
  bool Exists(const std::string& path) const;
  const Node* Find(const std::string& path) const;
  std::string Content(const std::string& path) const;  // "" when missing
  const std::vector<ExecCall>& ExecCalls() const { return execCalls_; }
  // Every path of a drive, directories with a trailing "\", in order.
  std::vector<std::string> Listing(char drive) const;

  // Dos.
  int DriveMap(char letter) override;
  char CurrentDrive() override;
  std::string GetCurrentDirectory(char drive) override;
  int ChangeDirectory(const std::string& path) override;
  int FindFirst(const std::string& pattern, uint8_t attrMask,
                std::unique_ptr<DirSearch>& search, DirEntry& entry) override;
  int GetAttributes(const std::string& path, uint8_t& attr) override;
  int SetAttributes(const std::string& path, uint8_t attr) override;
  int CreateFile(const std::string& path) override;
  int DeleteFileWiped(const std::string& path) override;
  int RemoveDirectory(const std::string& path) override;
  int OpenTextRead(const std::string& path,
                   std::unique_ptr<TextReader>& reader) override;
  int OpenTextAppend(const std::string& path,
                     std::unique_ptr<TextWriter>& writer) override;
  int OpenTextReplace(const std::string& path,
                      std::unique_ptr<TextWriter>& writer) override;
  std::string GetEnv(const std::string& name) override;
  std::string CommandTail() override { return tail_; }
  std::string ExecutablePath() override { return exePath_; }
  int ReadExecutableImage(std::string& image) override;
  std::string HostPathToShow(const std::string& dosPath) override;
  int Exec(const std::string& program, const std::string& tail) override;
  [[noreturn]] void Terminate(int exitCode) override;

 private:
  struct Drive {
    Node root;
    bool readOnly = false;
    bool ready = true;
    std::string currentDir;  // "" for the root, else "WORK\SUB"
  };
  class Search;
  class Reader;
  class Appender;
  class Replacer;

  Node* Lookup(const std::string& path, int& code);
  // The parent of a file that may be created or written anew at path; 0, or
  // 5 for a directory, volume or read-only file there, 3 for a new name that
  // is no valid DOS name, 150 on a read-only drive, or the lookup's code.
  int WritableLeaf(const std::string& path, Node*& parent, std::string& leaf);
  Node* LookupParent(const std::string& path, std::string& leaf, bool& readOnly,
                     int& code);
  // The drive and the components of a path, expanded against the current
  // directories; trailing tells whether it ended in "\". False when malformed.
  bool Resolve(const std::string& path, char& drive,
               std::vector<std::string>& parts, bool* trailing = nullptr) const;
  // The directory reached through parts[0, count) of a drive, or null
  // (code kPathNotFound, or kDriveNotReady for a drive that is not ready).
  Node* WalkDirs(char drive, const std::vector<std::string>& parts,
                 size_t count, int& code);
  // The node of a path for set-up and inspection (readiness not checked).
  const Node* FindNode(char drive, const std::vector<std::string>& parts) const;
  // Set-up: the directory of parts, made with its parents when missing.
  Node& MakeDirs(char drive, const std::vector<std::string>& parts,
                 size_t count);
  Node& SetUpNode(const std::string& path);
  std::string CurrentDirOf(char drive) const;
  // The path expanded against the current directories (kept by open files).
  std::string FullPath(const std::string& path) const;

  // What the last listing showed of each file, by full path.
  struct Shown {
    uint64_t id;
    int64_t size;
    uint32_t time;
  };
  std::map<std::string, Shown> shown_;
  std::map<char, Drive> drives_;
  char currentDrive_ = 'C';
  std::map<std::string, std::string> env_;
  std::map<std::string, std::string> hostPaths_;
  std::string tail_;
  std::string exePath_ = "C:\\VELMOR\\VELMOR.EXE";
  std::string image_;
  std::vector<int> execResults_{0};
  std::vector<ExecCall> execCalls_;
};

}  // namespace dos
