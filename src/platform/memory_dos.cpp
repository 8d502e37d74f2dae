// PLACEHOLDER: replaced by the in-memory DOS module.
#include "platform/memory_dos.h"
namespace dos {
// Answers calls with fixed results and stores nothing, so what the setup calls are given never
// shows up in a later query. The calls that return a DOS code all report a failure and leave their
// output arguments untouched. Terminate is the exception: it acts, by throwing.
MemoryDos::MemoryDos() {}
void MemoryDos::MapDrive(char, bool, bool) {}
void MemoryDos::UnmapDrive(char) {}
void MemoryDos::AddDir(const std::string&, uint8_t) {}
void MemoryDos::AddFile(const std::string&, const std::string&, uint8_t, uint32_t) {}
void MemoryDos::AddSizedFile(const std::string&, int64_t, uint8_t, uint32_t) {}
void MemoryDos::SetCurrentDirectory(const std::string&) {}
void MemoryDos::SetEnv(const std::string&, const std::string&) {}
// False even for a path just passed to AddFile or AddDir.
bool MemoryDos::Exists(const std::string&) const { return false; }
const MemoryDos::Node* MemoryDos::Find(const std::string&) const { return nullptr; }
std::string MemoryDos::Content(const std::string&) const { return {}; }
std::vector<std::string> MemoryDos::Listing(char) const { return {}; }
int MemoryDos::DriveMap(char) { return kInvalidDrive; }
// Agrees with GetCurrentDirectory, which gives the root of C whichever drive letter is asked for.
char MemoryDos::CurrentDrive() { return 'C'; }
std::string MemoryDos::GetCurrentDirectory(char) { return "C:\\"; }
int MemoryDos::ChangeDirectory(const std::string&) { return kPathNotFound; }
// Neither the search pointer nor the entry is set, so a caller must check the code before using
// them.
int MemoryDos::FindFirst(const std::string&, uint8_t, std::unique_ptr<DirSearch>&, DirEntry&) { return kNoMoreFiles; }
int MemoryDos::GetAttributes(const std::string&, uint8_t&) { return kFileNotFound; }
int MemoryDos::SetAttributes(const std::string&, uint8_t) { return kFileNotFound; }
int MemoryDos::CreateFile(const std::string&) { return kAccessDenied; }
int MemoryDos::DeleteFileWiped(const std::string&) { return kAccessDenied; }
int MemoryDos::RemoveDirectory(const std::string&) { return kAccessDenied; }
int MemoryDos::OpenTextRead(const std::string&, std::unique_ptr<TextReader>&) { return kFileNotFound; }
int MemoryDos::OpenTextAppend(const std::string&, std::unique_ptr<TextWriter>&) { return kFileNotFound; }
int MemoryDos::OpenTextReplace(const std::string&, std::unique_ptr<TextWriter>&) { return kAccessDenied; }
std::string MemoryDos::GetEnv(const std::string&) { return {}; }
int MemoryDos::ReadExecutableImage(std::string&) { return kFileNotFound; }
int MemoryDos::Exec(const std::string&, const std::string&) { return kFileNotFound; }
// Throws instead of ending the process: the stack unwinds and Terminate(3) reaches the catcher as
// a ProgramTerminated holding 3.
void MemoryDos::Terminate(int exitCode) { throw ProgramTerminated{exitCode}; }
// The int reference is not written either, so after a null result it still holds the caller's own
// value.
MemoryDos::Node* MemoryDos::Lookup(const std::string&, int&) { return nullptr; }
MemoryDos::Node* MemoryDos::LookupParent(const std::string&, std::string&, bool&, int&) { return nullptr; }
}  // namespace dos
