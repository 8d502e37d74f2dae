// One contract for every DOS: the same cases, through the Dos interface
// alone, against the in-memory DOS of the unit tests and the host's DOS on
// a temporary host tree (the Linux one with one thread and with readers
// beside the walk). Each machine builds the same small tree; where two
// answer differently, one of them is wrong. Each is started with the words
// "/S", "two words" and "$$$" and with its home in D:\SUB.
//
//   C:\DOCS\NOTES.TXT     "one", "two"      notes.txt
//   C:\DOCS\README.TXT    read-only         readme.txt (mode 0444)
//   C:\DOCS\BASH~MUW      hidden dot name   .bashrc
//   C:\DOCS\FOO.BAK                         FOO.BAK
//   C:\DOCS\FOO~EQF.BAK   alias             foo.bak
//   C:\DOCS\REPO~D2D.BAK  alias             report_2023.bak
//   C:\DOCS\OLDL~77L\     alias directory   Old Logs/
//   C:\EMPTY\                               empty/
//   C:\FULL\KEEP.TXT                        full/keep.txt
//   C:\TEXT\LONG.TXT      a 300-byte line, then "b"
//   C:\TEXT\CTRLZ.TXT     "a", "b", Ctrl-Z, "c"
//   D:\FILE.TXT, D:\SUB\  a read-only drive
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/break_flag.h"
#include "platform/dos.h"
#ifdef _WIN32
#include "platform/windows/win_tree.h"
#include "platform/windows/windows_dos.h"
#else
#include "platform/host_tree.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/linux_dos.h"
#endif
#include "support/memory_console.h"
#include "support/memory_dos.h"

namespace {

using dos::DirEntry;

// Ten bytes, the size that the listings below expect for NOTES.TXT.
const std::string kNotes = "one\r\ntwo\r\n";
const std::string kLong = std::string(300, 'a') + "\r\nb\r\n";
// The literal is split after \x1A because the c is a hex digit and would otherwise be read as part
// of the escape.
const std::string kCtrlZ = "a\r\nb\r\n\x1A" "c\r\n";

// Text files of every shape, C:\TEXT\SHAPE0.TXT on, and the lines read.
const struct {
  // Shown by SCOPED_TRACE when the shape fails.
  const char* name;
  // The raw content, written to the file unchanged.
  std::string bytes;
  // What ReadLine must deliver: no line ends, at most 255 characters a line, and nothing from a
  // Ctrl-Z on.
  std::vector<std::string> lines;
} kShapes[] = {
    {"LF alone", "a\nb\n", {"a", "b"}},
    {"no end on the last line", "a\r\nb", {"a", "b"}},
    {"empty", "", {}},
    {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
    {"exactly 255", std::string(255, 'z') + "\r\n", {std::string(255, 'z')}},
    {"256, the rest skipped", std::string(255, 'z') + "yy\r\nnext\r\n", {std::string(255, 'z'), "next"}},
    {"Ctrl-Z first", "\x1A" "a\r\n", {}},
    {"Ctrl-Z inside a line", "ab\x1A" "cd\r\n", {"ab"}},
    {"CR alone inside a line", "a\rb\r\n", {"a\rb"}},
};

class MemoryMachine {
 public:
  MemoryMachine() {
    dos_.MapDrive('D', /*readOnly=*/true);
    dos_.MapDrive('E', /*readOnly=*/false, /*ready=*/false);
    dos_.AddFile("C:\\DOCS\\NOTES.TXT", kNotes);
    dos_.AddFile("C:\\DOCS\\README.TXT", "r", dos::kArchive | dos::kReadOnly);
    dos_.AddFile("C:\\DOCS\\BASH~MUW", "", dos::kArchive | dos::kHidden);
    dos_.AddFile("C:\\DOCS\\FOO.BAK", "F");
    dos_.AddFile("C:\\DOCS\\FOO~EQF.BAK", "f");
    dos_.AddFile("C:\\DOCS\\REPO~D2D.BAK", "b");
    dos_.AddDir("C:\\DOCS\\OLDL~77L");
    dos_.AddDir("C:\\EMPTY");
    dos_.AddFile("C:\\FULL\\KEEP.TXT", "k");
    dos_.AddFile("C:\\TEXT\\LONG.TXT", kLong);
    dos_.AddFile("C:\\TEXT\\CTRLZ.TXT", kCtrlZ);
    dos_.AddFile("D:\\FILE.TXT", "d");
    dos_.AddDir("D:\\SUB");
    for (size_t i = 0; i < std::size(kShapes); ++i) {
      dos_.AddFile("C:\\TEXT\\SHAPE" + std::to_string(i) + ".TXT", kShapes[i].bytes);
    }
    dos_.SetCommandTail("/S two words $$$");
    dos_.SetExecutablePath("D:\\SUB\\VELMOR.EXE");
  }
  dos::Dos& Dos() { return dos_; }
  // The environment: a variable, and PATH as the DOS form of C:\DOCS, a
  // directory that does not exist, and D:\SUB.
  void SetVariable(const std::string& name, const std::string& value) {
    dos_.SetEnv(name, value);
  }
  void SetPathOfDocsMissingAndSub() { dos_.SetEnv("PATH", "C:\\DOCS;D:\\SUB"); }
  // C:\TEXT\RUN.BAT, a batch file that records the item it is given; what
  // it recorded last, and what it is given for C:\DOCS\NOTES.TXT. Exec only
  // records its calls here: it starts nothing, and holds no terminal.
  void WriteRecordingBatch() { dos_.AddFile("C:\\TEXT\\RUN.BAT", "rem"); }
  std::string BatchSaw() {
    if (dos_.ExecCalls().empty()) return "";
    const std::string& tail = dos_.ExecCalls().back().tail;
    return tail.substr(tail.rfind(' ') + 1);
  }
  std::string NotesForTheBatch() { return "C:\\DOCS\\NOTES.TXT"; }
  static constexpr bool kRunsPrograms = false;
  std::string TerminalAroundTheBatch() { return ""; }
  // Another program writes to C:\DOCS\NOTES.TXT.
  void GrowNotes() { dos_.WriteToFile("C:\\DOCS\\NOTES.TXT", kNotes + "more\r\n"); }
  // C:\DOCS\README.TXT gets a second name, outside the drive.
  void LinkReadme() { dos_.SetLinks("C:\\DOCS\\README.TXT", 2); }
  bool ReadmeReadOnlyOnDisk() {
    return dos_.Find("C:\\DOCS\\README.TXT")->attr & dos::kReadOnly;
  }

 private:
  dos::MemoryDos dos_;
};

#ifdef _WIN32
// The Windows DOS on a temporary tree: the same tree, made with the wide
// API, its attributes set natively.
class WindowsMachine {
 public:
  WindowsMachine() {
    wchar_t cwd[MAX_PATH];
    if (::GetCurrentDirectoryW(MAX_PATH, cwd) != 0) savedCwd_ = cwd;
    tree_.MakeDir("c/docs/Old Logs");
    tree_.WriteFile("c/docs/notes.txt", kNotes);
    tree_.WriteFile("c/docs/readme.txt", "r");
    tree_.SetAttributes("c/docs/readme.txt", FILE_ATTRIBUTE_READONLY);
    tree_.WriteFile("c/docs/.bashrc");
    tree_.SetAttributes("c/docs/.bashrc", FILE_ATTRIBUTE_HIDDEN);
    tree_.WriteFile("c/docs/FOO.BAK", "F");
    // FOO.BAK and foo.bak cannot both exist on a volume that ignores case:
    // another name with the same start, extension and hash (by chance: its
    // stem "f . o. .o" hashes as "foo" does) gets the same alias.
    tree_.WriteFile("c/docs/f . o. .o.bak", "f");
    tree_.WriteFile("c/docs/report_2023.bak", "b");
    tree_.MakeDir("c/empty");
    tree_.MakeDir("c/full");
    tree_.WriteFile("c/full/keep.txt", "k");
    tree_.MakeDir("c/text");
    tree_.WriteFile("c/text/long.txt", kLong);
    tree_.WriteFile("c/text/ctrlz.txt", kCtrlZ);
    tree_.MakeDir("d/sub");
    tree_.WriteFile("d/file.txt", "d");
    for (size_t i = 0; i < std::size(kShapes); ++i) {
      tree_.WriteFile("c/text/shape" + std::to_string(i) + ".txt", kShapes[i].bytes);
    }
    EXPECT_TRUE(::SetCurrentDirectoryW(tree_.Wide("c").c_str()));
    dos::WindowsDos::Options options;
    options.args = {"/S", "two words", "$$$"};
    options.home = tree_.Wide("d/sub");
    std::string error;
    EXPECT_TRUE(dos::ParseWindowsDriveMap(
        "C=" + tree_.Path("c") + ";D=" + tree_.Path("d") + ",ro;E=" + tree_.Path("missing"),
        options.drives, error))
        << error;
    EXPECT_TRUE(dos::WindowsDos::Create(options, dos_, error)) << error;
  }
  ~WindowsMachine() {
    dos_.reset();
    if (!savedCwd_.empty()) ::SetCurrentDirectoryW(savedCwd_.c_str());
    for (const auto& [name, value] : savedEnv_) {
      ::SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str() + 1);
    }
  }
  dos::Dos& Dos() { return *dos_; }
  void GrowNotes() {
    std::ofstream(std::filesystem::path(tree_.Wide("c/docs/notes.txt")), std::ios::app | std::ios::binary) << "more\r\n";
  }
  void SetVariable(const std::string& name, const std::string& value) {
    Save(name);
    ::SetEnvironmentVariableW(dos::Utf8ToWide(name).c_str(), dos::Utf8ToWide(value).c_str());
  }
  void SetPathOfDocsMissingAndSub() {
    SetVariable("PATH", tree_.Path("c/docs") + ";" + tree_.Path("missing") + ";" + tree_.Path("d/sub"));
  }
  void WriteRecordingBatch() {
    tree_.WriteFile("c/text/run.bat", "@set \"VELMORITEM=%~1\"\r\n@set VELMORITEM>\"%~dp0seen.txt\"\r\n");
  }
  std::string BatchSaw() {
    std::ifstream in(std::filesystem::path(tree_.Wide("c/text/seen.txt")), std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.rfind("VELMORITEM=", 0) == 0 ? line.substr(11) : line;
  }
  std::string NotesForTheBatch() { return tree_.Path("c/docs/notes.txt"); }
  static constexpr bool kRunsPrograms = true;
  // The Windows console is left as it is while a batch file runs.
  std::string TerminalAroundTheBatch() { return ""; }
  void LinkReadme() {
    ASSERT_TRUE(::CreateHardLinkW(tree_.Wide("elsewhere").c_str(),
                                  tree_.Wide("c/docs/readme.txt").c_str(), nullptr));
  }
  bool ReadmeReadOnlyOnDisk() {
    return ::GetFileAttributesW(tree_.Wide("c/docs/readme.txt").c_str()) & FILE_ATTRIBUTE_READONLY;
  }

 private:
  // The value a variable had before the machine set it ("" when it had
  // none, else "=" and the value).
  void Save(const std::string& name) {
    const std::wstring wide = dos::Utf8ToWide(name);
    for (const auto& saved : savedEnv_) {
      if (saved.first == wide) return;
    }
    wchar_t value[32768];
    const DWORD n = ::GetEnvironmentVariableW(wide.c_str(), value, 32768);
    savedEnv_.emplace_back(wide, n > 0 && n < 32768 ? L"=" + std::wstring(value, n) : L"");
  }

  win_test::WinTree tree_;
  std::wstring savedCwd_;
  std::unique_ptr<dos::WindowsDos> dos_;
  std::vector<std::pair<std::wstring, std::wstring>> savedEnv_;
};
#else
// The console that a child program shares the terminal with: what it was
// told around the batch file's run, and whether the batch had run by then.
class HandoverConsole : public dos::MemoryConsole {
 public:
  explicit HandoverConsole(std::function<bool()> batchRan) : batchRan_(std::move(batchRan)) {}
  void Suspend() override { log_ += batchRan_() ? "suspended after the run; " : "suspended; "; }
  void Resume() override { log_ += batchRan_() ? "taken back after the run" : "taken back"; }
  const std::string& Log() const { return log_; }

 private:
  std::function<bool()> batchRan_;
  std::string log_;
};

template <unsigned kThreads>
class LinuxMachine {
 public:
  LinuxMachine() {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) savedCwd_ = cwd;
    tree_.MakeDir("c/docs/Old Logs");
    tree_.WriteFile("c/docs/notes.txt", kNotes);
    tree_.WriteFile("c/docs/readme.txt", "r", 0444);
    tree_.WriteFile("c/docs/.bashrc");
    tree_.WriteFile("c/docs/FOO.BAK", "F");
    tree_.WriteFile("c/docs/foo.bak", "f");
    tree_.WriteFile("c/docs/report_2023.bak", "b");
    tree_.MakeDir("c/empty");
    tree_.MakeDir("c/full");
    tree_.WriteFile("c/full/keep.txt", "k");
    tree_.MakeDir("c/text");
    tree_.WriteFile("c/text/long.txt", kLong);
    tree_.WriteFile("c/text/ctrlz.txt", kCtrlZ);
    tree_.MakeDir("d/sub");
    tree_.WriteFile("d/file.txt", "d");
    for (size_t i = 0; i < std::size(kShapes); ++i) {
      tree_.WriteFile("c/text/shape" + std::to_string(i) + ".txt", kShapes[i].bytes);
    }
    EXPECT_EQ(::chdir(tree_.Path("c").c_str()), 0);
    dos::LinuxDos::Options options;
    std::string error;
    EXPECT_TRUE(dos::ParseDriveMap(
        "C=" + tree_.Path("c") + ";D=" + tree_.Path("d") + ",ro;E=" +
            tree_.Path("missing"),
        options.drives, error))
        << error;
    options.threads = kThreads;
    options.startReadersAtOnce = true;  // readers even for a small tree
    options.args = {"/S", "two words", "$$$"};
    options.home = tree_.Path("d/sub");
    // E: is there at start (a missing directory stops the program), and
    // goes away: from then on it is not ready.
    tree_.MakeDir("missing");
    EXPECT_TRUE(dos::LinuxDos::Create(options, dos_, error)) << error;
    EXPECT_EQ(::rmdir(tree_.Path("missing").c_str()), 0);
    if (dos_) dos_->UseConsole(&console_);
  }
  ~LinuxMachine() {
    dos_.reset();
    if (!savedCwd_.empty() && ::chdir(savedCwd_.c_str()) != 0) std::abort();
    for (const auto& [name, value] : savedEnv_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  dos::Dos& Dos() { return *dos_; }
  void GrowNotes() {
    std::ofstream(tree_.Path("c/docs/notes.txt"), std::ios::app | std::ios::binary)
        << "more\r\n";
  }
  void LinkReadme() {
    ASSERT_EQ(::link(tree_.Path("c/docs/readme.txt").c_str(),
                     tree_.Path("elsewhere").c_str()), 0);
  }
  bool ReadmeReadOnlyOnDisk() {
    return (tree_.Mode("c/docs/readme.txt") & S_IWUSR) == 0;
  }
  void SetVariable(const std::string& name, const std::string& value) {
    if (std::none_of(savedEnv_.begin(), savedEnv_.end(),
                     [&name](const auto& saved) { return saved.first == name; })) {
      const char* old = std::getenv(name.c_str());
      savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void SetPathOfDocsMissingAndSub() {
    SetVariable("PATH", tree_.Path("c/docs") + ":" + tree_.Path("missing") + ":" +
                            tree_.Path("d/sub"));
  }
  void WriteRecordingBatch() {
    tree_.WriteFile("c/text/run.bat", "printf '%s' \"$1\" > \"${0%/*}/seen.txt\"\n");
  }
  std::string BatchSaw() { return tree_.Read("c/text/seen.txt"); }
  std::string NotesForTheBatch() { return tree_.Path("c/docs/notes.txt"); }
  static constexpr bool kRunsPrograms = true;
  // The terminal is handed back while the child runs and taken again after.
  std::string TerminalAroundTheBatch() { return console_.Log(); }

 private:
  host_test::HostTree tree_;
  HandoverConsole console_{[this] { return tree_.Exists("c/text/seen.txt"); }};
  std::string savedCwd_;
  std::unique_ptr<dos::LinuxDos> dos_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

#endif

template <typename Machine>
class DosContractTest : public ::testing::Test {
 protected:
  // The base class depends on the template parameter, so the tests must reach this and the other
  // helpers through this->.
  dos::Dos& D() { return machine_.Dos(); }
  Machine& M() { return machine_; }

  // The entries that a search finds, as "NAME attr size"; end receives the
  // code that ended the search.
  std::vector<std::string> List(const std::string& pattern,
                                uint8_t mask = dos::kAllEntries,
                                int* end = nullptr) {
    std::vector<std::string> found;
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    // FindFirst delivers the first entry itself, and Next the ones after it. The loop stops at the
    // first code other than kOk, so without end a caller cannot tell an empty result from a failed
    // search.
    int code = D().FindFirst(pattern, mask, search, entry);
    while (code == dos::kOk) {
      // Two hex digits and the closing NUL fit, as the attribute is one byte. README.TXT, archive
      // and read-only, reads "README.TXT 21 1".
      char attr[4];
      std::snprintf(attr, sizeof attr, "%02X", entry.attr);
      found.push_back(entry.name + " " + attr + " " + std::to_string(entry.size));
      code = search->Next(entry);
    }
    if (end) *end = code;
    return found;
  }
  // For listings whose order is not part of the contract, such as those of a subdirectory.
  std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  // The lines of a text file, or the code that stopped the read.
  int ReadLines(const std::string& path, std::vector<std::string>& lines) {
    // Emptied first, so that a failed open does not leave the lines of an earlier read.
    lines.clear();
    std::unique_ptr<dos::TextReader> reader;
    if (const int code = D().OpenTextRead(path, reader); code != dos::kOk) {
      return code;
    }
    std::string line;
    int code = dos::kOk;
    while ((code = reader->ReadLine(line)) == dos::kOk) lines.push_back(line);
    // The end of the text arrives as kNoMoreFiles and counts as success. Another code is a real
    // read error and is passed on, with the lines read so far still in the vector.
    return code == dos::kNoMoreFiles ? dos::kOk : code;
  }
  std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    // A failed read is reported here, and the lines that were read are returned all the same.
    EXPECT_EQ(ReadLines(path, lines), dos::kOk) << path;
    return lines;
  }
  // Puts attribute and error into one number, so a single comparison covers both. A missing file
  // gives -kFileNotFound, which no attribute can equal because attributes are not negative.
  int Attr(const std::string& path) {
    uint8_t attr = 0;
    const int code = D().GetAttributes(path, attr);
    return code == dos::kOk ? attr : -code;  // a failure as its negative code
  }
  // Replaces a file by the given lines and returns the first code that is not kOk. After a failed
  // WriteLine the writer is destroyed without Close, which abandons the new content and keeps the
  // old file.
  int WriteReplacement(const std::string& path,
                       const std::vector<std::string>& lines) {
    std::unique_ptr<dos::TextWriter> writer;
    if (const int code = D().OpenTextReplace(path, writer); code != dos::kOk) {
      return code;
    }
    for (const std::string& line : lines) {
      if (const int code = writer->WriteLine(line); code != dos::kOk) return code;
    }
    // The replacement takes effect only here, so the code of Close decides whether it succeeded.
    return writer->Close();
  }

 private:
  Machine machine_;
};

#ifdef _WIN32
using HostMachine = WindowsMachine;
using Machines = ::testing::Types<MemoryMachine, WindowsMachine>;
#else
using HostMachine = LinuxMachine<1>;
using Machines = ::testing::Types<MemoryMachine, LinuxMachine<1>, LinuxMachine<4>>;
#endif
class MachineNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    if (std::is_same_v<T, MemoryMachine>) return "MemoryDos";
#ifdef _WIN32
    return "WindowsDos";
#else
    return std::is_same_v<T, HostMachine> ? "LinuxDos" : "LinuxDosWithReaders";
#endif
  }
};
// Each TYPED_TEST below is built and run once for each machine.
TYPED_TEST_SUITE(DosContractTest, Machines, MachineNames);

// Goes through calls that must fail, plus one mapped drive that must not. A missing last part of a
// path is kFileNotFound and a missing folder before it is kPathNotFound: C:\DOCS\NONE.TXT against
// C:\NONE\X.TXT. RemoveDirectory differs and answers kPathNotFound for a missing directory too.
TYPED_TEST(DosContractTest, ErrorCodes) {
  dos::Dos& d = this->D();
  std::unique_ptr<dos::DirSearch> search;
  std::unique_ptr<dos::TextReader> reader;
  std::unique_ptr<dos::TextWriter> writer;
  DirEntry entry;
  uint8_t attr = 0;
  // The rows hold std::function because every lambda has a type of its own. They capture the
  // locals above by reference, so one search, reader and writer serve the whole table.
  const struct {
    const char* call;
    std::function<int()> run;
    int code;
  } cases[] = {
      {"attributes of a missing file", [&] { return d.GetAttributes("C:\\DOCS\\NONE.TXT", attr); }, dos::kFileNotFound},
      {"attributes in a missing path", [&] { return d.GetAttributes("C:\\NONE\\X.TXT", attr); }, dos::kPathNotFound},
      {"attributes through a file", [&] { return d.GetAttributes("C:\\DOCS\\NOTES.TXT\\X", attr); }, dos::kPathNotFound},
      {"search in a missing path", [&] { return d.FindFirst("C:\\NONE\\*.*", dos::kAllEntries, search, entry); }, dos::kPathNotFound},
      {"search that matches nothing", [&] { return d.FindFirst("C:\\DOCS\\*.ZZZ", dos::kAllEntries, search, entry); }, dos::kNoMoreFiles},
      {"read a missing file", [&] { return d.OpenTextRead("C:\\DOCS\\NONE.TXT", reader); }, dos::kFileNotFound},
      {"read in a missing path", [&] { return d.OpenTextRead("C:\\NONE\\X.TXT", reader); }, dos::kPathNotFound},
      {"read a directory", [&] { return d.OpenTextRead("C:\\DOCS", reader); }, dos::kAccessDenied},
      {"append to a missing file", [&] { return d.OpenTextAppend("C:\\DOCS\\NONE.TXT", writer); }, dos::kFileNotFound},
      {"append in a missing path", [&] { return d.OpenTextAppend("C:\\NONE\\X.TXT", writer); }, dos::kPathNotFound},
      {"append to a read-only file", [&] { return d.OpenTextAppend("C:\\DOCS\\README.TXT", writer); }, dos::kAccessDenied},
      {"replace in a missing path", [&] { return d.OpenTextReplace("C:\\NONE\\X.TXT", writer); }, dos::kPathNotFound},
      {"replace a directory", [&] { return d.OpenTextReplace("C:\\DOCS", writer); }, dos::kAccessDenied},
      {"replace a read-only file", [&] { return d.OpenTextReplace("C:\\DOCS\\README.TXT", writer); }, dos::kAccessDenied},
      {"create in a missing path", [&] { return d.CreateFile("C:\\NONE\\X.TXT"); }, dos::kPathNotFound},
      {"create over a directory", [&] { return d.CreateFile("C:\\DOCS"); }, dos::kAccessDenied},
      {"create over a read-only file", [&] { return d.CreateFile("C:\\DOCS\\README.TXT"); }, dos::kAccessDenied},
      {"delete a missing file", [&] { return d.DeleteFileWiped("C:\\DOCS\\NONE.TXT"); }, dos::kFileNotFound},
      {"delete in a missing path", [&] { return d.DeleteFileWiped("C:\\NONE\\X.TXT"); }, dos::kPathNotFound},
      {"delete a read-only file", [&] { return d.DeleteFileWiped("C:\\DOCS\\README.TXT"); }, dos::kAccessDenied},
      {"delete a directory", [&] { return d.DeleteFileWiped("C:\\EMPTY"); }, dos::kAccessDenied},
      {"remove a directory that is not empty", [&] { return d.RemoveDirectory("C:\\FULL"); }, dos::kAccessDenied},
      {"remove a missing directory", [&] { return d.RemoveDirectory("C:\\NONE"); }, dos::kPathNotFound},
      {"remove a file as a directory", [&] { return d.RemoveDirectory("C:\\DOCS\\NOTES.TXT"); }, dos::kPathNotFound},
      {"remove a root", [&] { return d.RemoveDirectory("C:\\"); }, dos::kAccessDenied},
      {"attributes of a missing file set", [&] { return d.SetAttributes("C:\\DOCS\\NONE.TXT", dos::kArchive); }, dos::kFileNotFound},
      {"attributes in a missing path set", [&] { return d.SetAttributes("C:\\NONE\\X.TXT", dos::kArchive); }, dos::kPathNotFound},
      {"change to a missing directory", [&] { return d.ChangeDirectory("C:\\NONE"); }, dos::kPathNotFound},
      {"a drive that is not mapped", [&] { return d.DriveMap('Q'); }, dos::kInvalidDrive},
      {"a mapped drive", [&] { return d.DriveMap('D'); }, dos::kOk},
      {"create on a read-only drive", [&] { return d.CreateFile("D:\\NEW.TXT"); }, dos::kWriteProtected},
      {"delete on a read-only drive", [&] { return d.DeleteFileWiped("D:\\FILE.TXT"); }, dos::kWriteProtected},
      {"remove on a read-only drive", [&] { return d.RemoveDirectory("D:\\SUB"); }, dos::kWriteProtected},
      {"attributes on a read-only drive", [&] { return d.SetAttributes("D:\\FILE.TXT", dos::kArchive | dos::kReadOnly); }, dos::kWriteProtected},
      {"append on a read-only drive", [&] { return d.OpenTextAppend("D:\\FILE.TXT", writer); }, dos::kWriteProtected},
      {"replace on a read-only drive", [&] { return d.OpenTextReplace("D:\\NEW.TXT", writer); }, dos::kWriteProtected},
  };
  // All rows run on one machine, in order. That works because the refused calls leave the tree as
  // it was.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.call);
    EXPECT_EQ(row.run(), row.code);
  }
  // Nothing of the read-only drive changed.
  EXPECT_EQ(this->Sorted(this->List("D:\\*.*")),
            (std::vector<std::string>{"FILE.TXT 20 1", "SUB 10 0"}));
}

// Pins what happens when two rules meet. On the read-only drive a missing file is reported as
// missing, not as write-protected, so existence is checked first.
TYPED_TEST(DosContractTest, EdgesOfPathsAndDrives) {
  dos::Dos& d = this->D();
  std::unique_ptr<dos::DirSearch> search;
  std::unique_ptr<dos::TextWriter> writer;
  DirEntry entry;
  uint8_t attr = 0;
  const struct {
    const char* call;
    std::function<int()> run;
    int code;
  } cases[] = {
      {"search below a file", [&] { return d.FindFirst("C:\\DOCS\\NOTES.TXT\\*.*", dos::kAllEntries, search, entry); }, dos::kPathNotFound},
      {"search on a drive not mapped", [&] { return d.FindFirst("Q:\\*.*", dos::kAllEntries, search, entry); }, dos::kPathNotFound},
      {"search ending in a backslash", [&] { return d.FindFirst("C:\\DOCS\\", dos::kAllEntries, search, entry); }, dos::kNoMoreFiles},
      {"attributes of a root", [&] { return d.GetAttributes("C:\\", attr); }, dos::kOk},
      {"attributes of a root set", [&] { return d.SetAttributes("C:\\", dos::kArchive); }, dos::kAccessDenied},
      {"change to a file", [&] { return d.ChangeDirectory("C:\\DOCS\\NOTES.TXT"); }, dos::kPathNotFound},
      {"delete a missing file on a read-only drive", [&] { return d.DeleteFileWiped("D:\\NONE.TXT"); }, dos::kFileNotFound},
      {"remove a missing directory on a read-only drive", [&] { return d.RemoveDirectory("D:\\NONE"); }, dos::kPathNotFound},
      {"attributes of a missing file on a read-only drive", [&] { return d.SetAttributes("D:\\NONE.TXT", dos::kArchive); }, dos::kFileNotFound},
      {"append to a directory", [&] { return d.OpenTextAppend("C:\\DOCS", writer); }, dos::kAccessDenied},
      {"delete a hidden file", [&] { return d.DeleteFileWiped("C:\\DOCS\\BASH~MUW"); }, dos::kOk},
      {"delete a root", [&] { return d.DeleteFileWiped("C:\\"); }, dos::kAccessDenied},
      {"create on a drive not mapped", [&] { return d.CreateFile("Q:\\X.TXT"); }, dos::kPathNotFound},
  };
  // The order matters here, since one row really deletes BASH~MUW. That name has no extension, so
  // the listing of "*." below would otherwise find it as well.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.call);
    EXPECT_EQ(row.run(), row.code);
  }
  // A root has the directory attribute and nothing else.
  EXPECT_EQ(this->Attr("C:\\"), dos::kDirectory);
  // A drive that is not mapped still answers with its root instead of an error.
  EXPECT_EQ(d.GetCurrentDirectory('Q'), "Q:\\");
  // Relative paths are taken from the current directory.
  ASSERT_EQ(d.ChangeDirectory("DOCS"), dos::kOk);
  // Zero stands for the current drive, which is C: here.
  EXPECT_EQ(d.GetCurrentDirectory(0), "C:\\DOCS");
  EXPECT_EQ(this->Attr("NOTES.TXT"), dos::kArchive);
  // The path goes up from C:\DOCS to the root and down again, so ".." is resolved against the
  // current directory.
  EXPECT_EQ(this->Attr("..\\FULL\\KEEP.TXT"), dos::kArchive);
  // Wildcards as DOS matches them.
  EXPECT_EQ(this->Sorted(this->List("C:\\DOCS\\*.", dos::kAllEntries)),
            (std::vector<std::string>{". 10 0", ".. 10 0", "OLDL~77L 10 0"}));
  // A question mark takes the place of one character, and a pattern without wildcards in the stem
  // has a single match.
  EXPECT_EQ(this->List("C:\\DOCS\\NOTES.T?T"), (std::vector<std::string>{"NOTES.TXT 20 10"}));
  // The four folders DOCS, EMPTY, FULL and TEXT.
  EXPECT_EQ(this->List("C:\\*.*", dos::kDirectory).size(), 4u);
}

TYPED_TEST(DosContractTest, TextLinesOfEveryShape) {
  for (size_t i = 0; i < std::size(kShapes); ++i) {
    SCOPED_TRACE(kShapes[i].name);
    // The index finds the file because both machines number their files by the position in
    // kShapes.
    EXPECT_EQ(this->Lines("C:\\TEXT\\SHAPE" + std::to_string(i) + ".TXT"),
              kShapes[i].lines);
  }
}

// Names with a stem over eight characters, an extension over three, a wildcard, a space or a
// second dot cannot be created. They are refused as a bad path, although the folder itself exists.
TYPED_TEST(DosContractTest, NamesThatNoDosNameCanBe) {
  dos::Dos& d = this->D();
  std::unique_ptr<dos::TextWriter> writer;
  const char* names[] = {"C:\\DOCS\\TOOLONGNAME.TXT", "C:\\DOCS\\A*B.TXT",
                         "C:\\DOCS\\A?.TXT", "C:\\DOCS\\OLD LOGS",
                         "C:\\DOCS\\A.TEXT", "C:\\DOCS\\A.B.C"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const int created = d.CreateFile(name);
    const int replaced = d.OpenTextReplace(name, writer);
    // Lets go of a writer that might have been opened after all. Without Close it is abandoned, so
    // it cannot add a file to the count below.
    writer.reset();
    EXPECT_EQ(created, dos::kPathNotFound);
    EXPECT_EQ(replaced, dos::kPathNotFound);
  }
  // Mask 0 leaves out the hidden file and the directories. The five plain files of the tree
  // remain, so no refused call has left a new one behind.
  EXPECT_EQ(this->Sorted(this->List("C:\\DOCS\\*.*", 0)).size(), 5u);
}

TYPED_TEST(DosContractTest, ASearchSkipsWhatWasRemovedDuringIt) {
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  // The same search pointer is used again at once for another folder, so a new search must be able
  // to take the place of an unfinished one.
  ASSERT_EQ(this->D().FindFirst("C:\\FULL\\*.*", 0, search, entry), dos::kOk);
  EXPECT_EQ(entry.name, "KEEP.TXT");
  ASSERT_EQ(this->D().FindFirst("C:\\DOCS\\*.*", 0, search, entry), dos::kOk);
  // The entry from FindFirst is noted before the deletions. The expected list holds only if that
  // first entry is not REPO~D2D.BAK.
  std::vector<std::string> seen{entry.name};
  // A refused deletion must not take the file out of the running search, so README.TXT is expected
  // among the results.
  ASSERT_EQ(this->D().DeleteFileWiped("C:\\DOCS\\README.TXT"), dos::kAccessDenied);
  // This entry disappears while the search is open, and Next has to pass over it without ending
  // early.
  ASSERT_EQ(this->D().DeleteFileWiped("C:\\DOCS\\REPO~D2D.BAK"), dos::kOk);
  while (search->Next(entry) == dos::kOk) seen.push_back(entry.name);
  // Sorted, because the order of the folder is not what is tested here.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"FOO.BAK", "FOO~EQF.BAK", "NOTES.TXT",
                                            "README.TXT"}));
}

// A deletion applies to the file as it was last listed. If it has changed since then, it is
// refused, so that content the program has not seen is not destroyed.
TYPED_TEST(DosContractTest, AFileWrittenSinceItsListingIsNotDeleted) {
  // This listing is the state against which the deletion is checked.
  EXPECT_EQ(this->List("C:\\DOCS\\NOTES.TXT").size(), 1u);
  this->M().GrowNotes();
  // The file now has 16 bytes instead of the 10 that were listed. The refusal must also come
  // before any wiping, which the next check proves by reading all three lines.
  EXPECT_EQ(this->D().DeleteFileWiped("C:\\DOCS\\NOTES.TXT"), dos::kAccessDenied);
  EXPECT_EQ(this->Lines("C:\\DOCS\\NOTES.TXT"),
            (std::vector<std::string>{"one", "two", "more"}));
  // Listed again, as it is now, it goes.
  EXPECT_EQ(this->List("C:\\DOCS\\NOTES.TXT"), (std::vector<std::string>{"NOTES.TXT 20 16"}));
  // The listing just above has brought the known state up to date, so the same call now succeeds.
  EXPECT_EQ(this->D().DeleteFileWiped("C:\\DOCS\\NOTES.TXT"), dos::kOk);
}

// An empty directory cannot be removed while it is the current one, and can be as soon as the
// program has moved away.
TYPED_TEST(DosContractTest, TheCurrentDirectoryIsInUse) {
  ASSERT_EQ(this->D().ChangeDirectory("C:\\EMPTY"), dos::kOk);
  EXPECT_EQ(this->D().RemoveDirectory("C:\\EMPTY"), dos::kAccessDenied);
  ASSERT_EQ(this->D().ChangeDirectory("C:\\"), dos::kOk);
  EXPECT_EQ(this->D().RemoveDirectory("C:\\EMPTY"), dos::kOk);
}

// Attributes belong to the file and not to one of its names, so clearing the mark on disk would
// also change the file seen through the other link. The DOS must report the mark as cleared and
// leave the disk alone.
TYPED_TEST(DosContractTest, NoChangeIsSeenThroughAnotherLink) {
  // The link has to exist before the listing and the change, so that the DOS meets a file with two
  // names.
  this->M().LinkReadme();
  EXPECT_EQ(this->List("C:\\DOCS\\README.TXT"), (std::vector<std::string>{"README.TXT 21 1"}));
  EXPECT_EQ(this->D().SetAttributes("C:\\DOCS\\README.TXT", dos::kArchive), dos::kOk);
  // The DOS itself now answers with the cleared mark, while the next line finds it still set on
  // disk.
  EXPECT_EQ(this->Attr("C:\\DOCS\\README.TXT"), dos::kArchive);
  EXPECT_TRUE(this->M().ReadmeReadOnlyOnDisk());
  // The result is kept because what may follow depends on the system.
  const int removed = this->D().DeleteFileWiped("C:\\DOCS\\README.TXT");
#ifdef _WIN32
  // The read-only mark belongs to the file, not to a name: this name goes
  // only where the system removes it despite the mark (Windows 10), and is
  // otherwise left as it is (Wine), never by clearing the mark for a while.
  if (std::is_same_v<TypeParam, HostMachine> && removed == dos::kAccessDenied) {
    EXPECT_TRUE(this->M().ReadmeReadOnlyOnDisk());
    return;
  }
#endif
  EXPECT_EQ(removed, dos::kOk);
  // Only this name is gone; the test says nothing about the other one.
  EXPECT_EQ(this->Attr("C:\\DOCS\\README.TXT"), -dos::kFileNotFound);
}

TYPED_TEST(DosContractTest, ADriveThatIsNotReady) {
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  // The drive is known although it cannot be read, unlike the unmapped Q:, for which DriveMap
  // gives kInvalidDrive.
  EXPECT_EQ(this->D().DriveMap('E'), dos::kOk);
  // The search fails with a code of its own, so a drive that is not ready can be told from a
  // missing path.
  EXPECT_EQ(this->D().FindFirst("E:\\*.*", dos::kAllEntries, search, entry),
            dos::kDriveNotReady);
  // The current directory is known without reading the drive.
  EXPECT_EQ(this->D().GetCurrentDirectory('E'), "E:\\");
}

TYPED_TEST(DosContractTest, NamesExactAndAliases) {
  EXPECT_EQ(this->Sorted(this->List("C:\\DOCS\\*.*")),
            (std::vector<std::string>{". 10 0", ".. 10 0", "BASH~MUW 22 0",
                                      "FOO.BAK 20 1", "FOO~EQF.BAK 20 1",
                                      "NOTES.TXT 20 10", "OLDL~77L 10 0",
                                      "README.TXT 21 1", "REPO~D2D.BAK 20 1"}));
  // A root lists its entries in order, and has no "." or "..".
  EXPECT_EQ(this->List("C:\\*.*"),
            (std::vector<std::string>{"DOCS 10 0", "EMPTY 10 0", "FULL 10 0",
                                      "TEXT 10 0"}));
  // Patterns match DOS names; paths are upper-cased and resolved through
  // the aliases.
  EXPECT_EQ(this->Sorted(this->List("C:\\DOCS\\FOO*.BAK")),
            (std::vector<std::string>{"FOO.BAK 20 1", "FOO~EQF.BAK 20 1"}));
  // The path is given in small letters and the entry comes back under its DOS name.
  EXPECT_EQ(this->List("c:\\docs\\notes.txt"),
            (std::vector<std::string>{"NOTES.TXT 20 10"}));
  // The one-letter contents prove that the alias leads to its own file and not to FOO.BAK, whose
  // name is the nearest match.
  EXPECT_EQ(this->Lines("C:\\DOCS\\FOO~EQF.BAK"), (std::vector<std::string>{"f"}));
  EXPECT_EQ(this->Lines("C:\\DOCS\\FOO.BAK"), (std::vector<std::string>{"F"}));
  EXPECT_EQ(this->Attr("C:\\DOCS\\OLDL~77L"), dos::kDirectory);
  // A host name that is no DOS name is reachable by its alias only, even when it is spelled out.
  EXPECT_EQ(this->Attr("C:\\DOCS\\OLD LOGS"), -dos::kFileNotFound);
  EXPECT_EQ(this->D().ChangeDirectory("C:\\DOCS\\OLDL~77L"), dos::kOk);
  EXPECT_EQ(this->D().GetCurrentDirectory('C'), "C:\\DOCS\\OLDL~77L");
  // Each drive has its own current directory, so the change on C: leaves D: at its root.
  EXPECT_EQ(this->D().GetCurrentDirectory('D'), "D:\\");
}

TYPED_TEST(DosContractTest, AttributesAndTheSearchMask) {
  // The attributes are compared as a whole, so an extra bit fails the row as much as a missing
  // one. The read-only drive does not add a read-only mark to its entries.
  const struct {
    const char* path;
    int attr;
  } cases[] = {
      {"C:\\DOCS", dos::kDirectory},
      {"C:\\DOCS\\NOTES.TXT", dos::kArchive},
      {"C:\\DOCS\\README.TXT", dos::kArchive | dos::kReadOnly},
      {"C:\\DOCS\\BASH~MUW", dos::kArchive | dos::kHidden},
      {"D:\\FILE.TXT", dos::kArchive},
      {"D:\\SUB", dos::kDirectory},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(this->Attr(row.path), row.attr);
  }
  // Without hidden and directory bits in the mask, those entries are left out.
  EXPECT_EQ(this->Sorted(this->List("C:\\DOCS\\*.*", 0)),
            (std::vector<std::string>{"FOO.BAK 20 1", "FOO~EQF.BAK 20 1",
                                      "NOTES.TXT 20 10", "README.TXT 21 1",
                                      "REPO~D2D.BAK 20 1"}));
  // The hidden bit adds hidden entries to the plain ones and does not select them alone.
  // Directories stay out, since their bit is not set.
  EXPECT_EQ(this->Sorted(this->List("C:\\DOCS\\*.*", dos::kHidden)),
            (std::vector<std::string>{"BASH~MUW 22 0", "FOO.BAK 20 1",
                                      "FOO~EQF.BAK 20 1", "NOTES.TXT 20 10",
                                      "README.TXT 21 1", "REPO~D2D.BAK 20 1"}));
}

TYPED_TEST(DosContractTest, TextFiles) {
  EXPECT_EQ(this->Lines("C:\\DOCS\\NOTES.TXT"),
            (std::vector<std::string>{"one", "two"}));
  // Of the 300 characters 255 are kept. The other 45 are skipped up to the line end and do not
  // turn into a line of their own.
  EXPECT_EQ(this->Lines("C:\\TEXT\\LONG.TXT"),
            (std::vector<std::string>{std::string(255, 'a'), "b"}));
  // Ctrl-Z ends the text, so the "c" behind it is not read although it is in the file.
  EXPECT_EQ(this->Lines("C:\\TEXT\\CTRLZ.TXT"), (std::vector<std::string>{"a", "b"}));

  // Appending adds lines ending in CR LF to what is there.
  std::unique_ptr<dos::TextWriter> writer;
  ASSERT_EQ(this->D().OpenTextAppend("C:\\DOCS\\NOTES.TXT", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("three"), dos::kOk);
  // Closed before the file is read again, so that the appended line is certain to be there.
  EXPECT_EQ(writer->Close(), dos::kOk);
  EXPECT_EQ(this->Lines("C:\\DOCS\\NOTES.TXT"),
            (std::vector<std::string>{"one", "two", "three"}));
  // Ten bytes before, and seven more for "three" with its CR LF.
  EXPECT_EQ(this->List("C:\\DOCS\\NOTES.TXT"),
            (std::vector<std::string>{"NOTES.TXT 20 17"}));

  // A new file takes its DOS name; its bytes are the lines and CR LF.
  EXPECT_EQ(this->WriteReplacement("C:\\TEXT\\NEW.TXT", {"x", ""}), dos::kOk);
  // Three bytes for "x" with CR LF and two for the empty line.
  EXPECT_EQ(this->List("C:\\TEXT\\NEW.TXT"), (std::vector<std::string>{"NEW.TXT 20 5"}));
  EXPECT_EQ(this->Lines("C:\\TEXT\\NEW.TXT"), (std::vector<std::string>{"x", ""}));
}

// The replacement is built aside and swapped in by Close. A run that stops halfway therefore loses
// the new text and not the old file.
TYPED_TEST(DosContractTest, TheReplaceWriterKeepsTheOldFileUntilClose) {
  {
    std::unique_ptr<dos::TextWriter> writer;
    ASSERT_EQ(this->D().OpenTextReplace("C:\\DOCS\\NOTES.TXT", writer), dos::kOk);
    EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
    // Read while the writer is still open: the new line must not show yet.
    EXPECT_EQ(this->Lines("C:\\DOCS\\NOTES.TXT"),
              (std::vector<std::string>{"one", "two"}));
    // Destroyed without Close: abandoned.
  }
  // The inner block has destroyed the writer, and the old content is untouched.
  EXPECT_EQ(this->Lines("C:\\DOCS\\NOTES.TXT"), (std::vector<std::string>{"one", "two"}));
  // Still five plain files, so the abandoned replacement has left no temporary file in the folder.
  EXPECT_EQ(this->Sorted(this->List("C:\\DOCS\\*.*", 0)).size(), 5u);

  std::unique_ptr<dos::TextWriter> writer;
  // The same steps again, this time with Close, which also shows that the abandoned attempt does
  // not block a later one.
  ASSERT_EQ(this->D().OpenTextReplace("C:\\DOCS\\NOTES.TXT", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
  EXPECT_EQ(writer->Close(), dos::kOk);
  EXPECT_EQ(this->Lines("C:\\DOCS\\NOTES.TXT"), (std::vector<std::string>{"new"}));
  // The new content has taken the place of the old file and did not come as a sixth.
  EXPECT_EQ(this->Sorted(this->List("C:\\DOCS\\*.*", 0)).size(), 5u);
}

// One long sequence on a single machine, in which later steps build on earlier ones: KEEP.TXT is
// cut to zero, later deleted, and only then can its folder be removed.
TYPED_TEST(DosContractTest, Changes) {
  dos::Dos& d = this->D();
  // Create File: a new empty file, and an existing one cut to zero.
  EXPECT_EQ(d.CreateFile("C:\\DOCS\\MADE.TXT"), dos::kOk);
  // The new file is listed as a plain archive file of no length.
  EXPECT_EQ(this->List("C:\\DOCS\\MADE.TXT"), (std::vector<std::string>{"MADE.TXT 20 0"}));
  EXPECT_EQ(d.CreateFile("C:\\FULL\\KEEP.TXT"), dos::kOk);
  // It held one byte before, so the size of 0 shows that the old content is gone.
  EXPECT_EQ(this->List("C:\\FULL\\KEEP.TXT"), (std::vector<std::string>{"KEEP.TXT 20 0"}));

  // The wipe-and-delete, of an exact name and of an alias.
  EXPECT_EQ(this->List("C:\\DOCS\\NOTES.TXT").size(), 1u);
  EXPECT_EQ(d.DeleteFileWiped("C:\\DOCS\\NOTES.TXT"), dos::kOk);
  EXPECT_EQ(this->Attr("C:\\DOCS\\NOTES.TXT"), -dos::kFileNotFound);
  EXPECT_EQ(d.DeleteFileWiped("C:\\DOCS\\FOO~EQF.BAK"), dos::kOk);
  // Deleting the alias must not hit FOO.BAK, which the same pattern finds.
  EXPECT_EQ(this->Sorted(this->List("C:\\DOCS\\FOO*.*")),
            (std::vector<std::string>{"FOO.BAK 20 1"}));

  // A read-only file is removed once its mark is cleared; a file marked
  // read-only is refused.
  EXPECT_EQ(d.SetAttributes("C:\\DOCS\\README.TXT", dos::kArchive), dos::kOk);
  // Read back before the deletion, so that a refusal there could not be blamed on a mark that was
  // still set.
  EXPECT_EQ(this->Attr("C:\\DOCS\\README.TXT"), dos::kArchive);
  EXPECT_EQ(d.DeleteFileWiped("C:\\DOCS\\README.TXT"), dos::kOk);
  EXPECT_EQ(d.SetAttributes("C:\\DOCS\\FOO.BAK", dos::kArchive | dos::kReadOnly), dos::kOk);
  EXPECT_EQ(this->Attr("C:\\DOCS\\FOO.BAK"), dos::kArchive | dos::kReadOnly);
  // The mark set two lines above is honoured by the deletion, even though the program set it
  // itself.
  EXPECT_EQ(d.DeleteFileWiped("C:\\DOCS\\FOO.BAK"), dos::kAccessDenied);
  // Only the read-only mark is the program's to set: the others follow
  // from the entry's kind and host name.
  EXPECT_EQ(d.SetAttributes("C:\\DOCS\\REPO~D2D.BAK", dos::kHidden | dos::kSystem), dos::kOk);
#ifdef _WIN32
  // On Windows every mark is the file's own, and set as asked.
  if (std::is_same_v<TypeParam, HostMachine>) {
    // The archive bit is masked out, so only the marks that were asked for are compared.
    EXPECT_EQ(this->Attr("C:\\DOCS\\REPO~D2D.BAK") & ~dos::kArchive, dos::kHidden | dos::kSystem);
  } else {
    // The in-memory DOS accepts the call and keeps the file at its plain attribute, on Windows
    // too.
    EXPECT_EQ(this->Attr("C:\\DOCS\\REPO~D2D.BAK"), dos::kArchive);
  }
#else
  EXPECT_EQ(this->Attr("C:\\DOCS\\REPO~D2D.BAK"), dos::kArchive);
#endif
  EXPECT_EQ(d.SetAttributes("C:\\DOCS\\OLDL~77L", dos::kReadOnly), dos::kOk);
  // For a directory the call succeeds as well, and the read-only bit is not shown afterwards.
  EXPECT_EQ(this->Attr("C:\\DOCS\\OLDL~77L"), dos::kDirectory);
  // The hidden mark of a dot name stays; it does not stop a removal.
  EXPECT_EQ(d.SetAttributes("C:\\DOCS\\BASH~MUW", dos::kArchive), dos::kOk);
  EXPECT_EQ(this->Attr("C:\\DOCS\\BASH~MUW"), dos::kArchive | dos::kHidden);
  EXPECT_EQ(d.DeleteFileWiped("C:\\DOCS\\BASH~MUW"), dos::kOk);

  // Directories: an empty one goes, one emptied goes after its last file.
  EXPECT_EQ(d.RemoveDirectory("C:\\EMPTY"), dos::kOk);
  // GetAttributes calls a missing directory kFileNotFound, because only the last part of the path
  // is missing.
  EXPECT_EQ(this->Attr("C:\\EMPTY"), -dos::kFileNotFound);
  // KEEP.TXT was listed after it was cut to zero, so the deletion meets the state that the DOS
  // knows.
  EXPECT_EQ(d.DeleteFileWiped("C:\\FULL\\KEEP.TXT"), dos::kOk);
  EXPECT_EQ(d.RemoveDirectory("C:\\FULL"), dos::kOk);
  // A directory with a long host name is removed through its alias.
  EXPECT_EQ(d.RemoveDirectory("C:\\DOCS\\OLDL~77L"), dos::kOk);
  // DOCS stays because it still holds files, and TEXT was not to be removed.
  EXPECT_EQ(this->List("C:\\*.*"),
            (std::vector<std::string>{"DOCS 10 0", "TEXT 10 0"}));
}

// Held deletions: each taken as its directory's search hands out its
// entry, all made together later; one whose file was written since its
// listing, and a read-only one, are refused; after a break none is started.
TYPED_TEST(DosContractTest, HeldDeletions) {
  dos::Dos& d = this->D();
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  std::vector<std::unique_ptr<dos::HeldDeletion>> held;
  const std::vector<std::string> names{"FOO.BAK", "FOO~EQF.BAK", "NOTES.TXT", "README.TXT"};
  for (int code = d.FindFirst("C:\\DOCS\\*.*", 0, search, entry); code == dos::kOk;
       code = search->Next(entry)) {
    if (std::find(names.begin(), names.end(), entry.name) != names.end()) {
      held.push_back(d.HoldDeletion("C:\\DOCS\\" + entry.name));
    }
  }
  ASSERT_EQ(held.size(), names.size());
  this->M().GrowNotes();
  std::vector<int> codes;
  d.DeleteHeld(held, codes);
  EXPECT_EQ(codes, (std::vector<int>{dos::kOk, dos::kOk, dos::kAccessDenied,
                                     dos::kAccessDenied}));
  EXPECT_EQ(this->Attr("C:\\DOCS\\FOO.BAK"), -dos::kFileNotFound);
  EXPECT_EQ(this->Attr("C:\\DOCS\\FOO~EQF.BAK"), -dos::kFileNotFound);
  EXPECT_EQ(this->Lines("C:\\DOCS\\NOTES.TXT"), (std::vector<std::string>{"one", "two", "more"}));
  EXPECT_EQ(this->Attr("C:\\DOCS\\README.TXT"), dos::kArchive | dos::kReadOnly);

  // A break between the hold and the deletion: nothing is started.
  held.clear();
  for (int code = d.FindFirst("C:\\DOCS\\REPO*.*", 0, search, entry); code == dos::kOk;
       code = search->Next(entry)) {
    held.push_back(d.HoldDeletion("C:\\DOCS\\" + entry.name));
  }
  ASSERT_EQ(held.size(), 1u);
  dos::RaiseBreak();
  d.DeleteHeld(held, codes);
  dos::ClearBreak();
  EXPECT_EQ(codes, std::vector<int>{dos::kNotStarted});
  EXPECT_EQ(this->Attr("C:\\DOCS\\REPO~D2D.BAK"), dos::kArchive);
}

// The process: a variable of the environment as it is, PATH in DOS form
// (what lies on no drive or does not exist dropped), the command tail of
// the words, and the executable in the program's home.
TYPED_TEST(DosContractTest, EnvironmentCommandTailAndExecutable) {
  this->M().SetVariable("VELMOR_CONTRACT", "a=b;c");
  this->M().SetPathOfDocsMissingAndSub();
  EXPECT_EQ(this->D().GetEnv("VELMOR_CONTRACT"), "a=b;c");
  EXPECT_EQ(this->D().GetEnv("PATH"), "C:\\DOCS;D:\\SUB");
  EXPECT_EQ(this->D().CommandTail(), "/S two words $$$");
  EXPECT_EQ(this->D().ExecutablePath(), "D:\\SUB\\VELMOR.EXE");
}

// Exec of the layer's own interpreter: the batch file is run with the
// item as its one argument (as the host names it); a batch file that is
// not there is not found; the terminal is the child's while it runs.
TYPED_TEST(DosContractTest, ExecRunsTheBatchFileWithTheItem) {
  this->M().WriteRecordingBatch();
  EXPECT_EQ(this->D().Exec("", "/C C:\\TEXT\\RUN.BAT C:\\DOCS\\NOTES.TXT"), dos::kOk);
  EXPECT_EQ(this->M().BatchSaw(), this->M().NotesForTheBatch());
  if (TypeParam::kRunsPrograms) {
    EXPECT_EQ(this->D().Exec("", "/C C:\\TEXT\\NONE.BAT C:\\DOCS\\NOTES.TXT"),
              dos::kFileNotFound);
  }
#ifndef _WIN32
  if (!std::is_same_v<TypeParam, MemoryMachine>) {
    EXPECT_EQ(this->M().TerminalAroundTheBatch(), "suspended; taken back after the run");
  }
#endif
}

}  // namespace
