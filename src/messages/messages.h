// The message catalogue: every text the program shows or writes, and the few
// behaviours in which the two editions differ. Each edition links exactly one
// implementation (messages_en.cpp or messages_ru.cpp); the rest of the
// program is the same for both. Texts are bytes of the edition's code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace msg {

using Text = std::string_view;

// --- Edition ---------------------------------------------------------------
extern const dos::CodePage kCodePage;
extern const Text kEditionName;  // "English" or "Russian"

// The edition's folding to upper case, used at four places only: the Yes/No
// key, extension masks, the parser's switch letters, drive letters and file
// names, and the capitalised item text.
uint8_t EditionUpCase(uint8_t c);

// --- The host's GNU options -------------------------------------------------
// The command's name ("velmor", "velmor-ru") for the version line, and the
// short summary that --help shows (lines end in LF).
extern const Text kGnuName;
extern const Text kGnuHelp;

// --- Run sequence ----------------------------------------------------------
extern const Text kBanner;        // product, version, date; ends in "\n"
extern const Text kReportHeader;  // the report's first line
extern const Text kIntegrityWarning;  // ends in "\n"
extern const Text kWillBeScan;        // "Will be scan"
extern const Text kInCurrentDirectory;
extern const Text kOn;
extern const Text kCurrentDirInDontScan;
extern const Text kBatchNotFound;
extern const Text kAllFilesWarning;
extern const Text kSentenceAll;
extern const Text kSentenceEmpty;
extern const Text kSentenceFiles;
extern const Text kSentenceDirectories;
extern const Text kSentenceWillBe;
extern const Text kSentenceDeleted;
extern const Text kSentenceWithout;
extern const Text kSentenceQuery;
extern const Text kContinue;

// --- Exit, break and fatal errors --------------------------------------------
extern const Text kErrorPrefix;         // "\aERROR: "
extern const Text kHeapOverflow;        // "\aERROR: Heap overflow error."
extern const Text kInternalError;       // "INTERNAL \aERROR: "
extern const Text kPleaseReport;        // ". Please report to QV Software"
extern const Text kSupportPhone;        // the maker's support number
extern const Text kUserBreakConsole;    // "\n * User break *\n"
extern const Text kUserBreakReport;     // " * User break *"
extern const Text kAllFound;            // "══ All found"
extern const Text kAllFoundTail;        // " ══"
extern const Text kBreakEcho;           // "^C"

// --- Settings, targets, parser ---------------------------------------------
extern const Text kTooManyDrives;
extern const Text kTooManyExtensions;
extern const Text kInvalidExtension;  // head, followed by the word and kQuoteTail
extern const Text kTooManyFilenames;
extern const Text kInvalidFilename;
extern const Text kIllegalParameter;
extern const Text kInvalidDriveName;
extern const Text kQuoteTail;  // "\"."
extern const Text kNothingToSearch;

// --- Help screens ------------------------------------------------------------
// Each line is written and followed by a line end.
const std::vector<std::string>& UsageLines();
const std::vector<std::string>& ParmsLines();
// The parms screen pauses after this many lines (after the action options).
extern const size_t kParmsPauseAfter;

// --- Protected lists, configuration -----------------------------------------
extern const Text kInvalidListName;   // "Invalid file or dir name in \"VELMOR.CFG\"."
extern const Text kNotEnoughMemory;   // "Not enough memory."
extern const Text kReadConfiguration; // "Read configuration...\r"
extern const Text kFirstLineParms;    // the first-line question
extern const Text kCantReadConfig;    // "\aERROR: Can't read \"VELMOR.CFG\"."
extern const Text kReviewHeader;      // "New and not founded elements of list "
extern const Text kReviewHeaderTail;  // ":"
extern const Text kReviewNew;         // "  (New)"
extern const Text kReviewNotFound;    // "  (Not found)"
extern const Text kReviewArrow;       // " -> "
extern const Text kReviewSave;        // "save "
extern const Text kReviewNewWord;     // "new"
extern const Text kReviewAnd;         // " and "
extern const Text kReviewRemove;      // "remove "
extern const Text kReviewNotFounded;  // "not founded"
extern const Text kReviewElements;    // " elements?"
extern const Text kConfigNeedsChange; // "WARNING: \"VELMOR.CFG\" need modification."
extern const Text kSaveSettings;      // "Save current settings to \"VELMOR.CFG\" ?"
extern const Text kCantWriteConfig;   // "\aERROR: Can't write \"VELMOR.CFG\"."
extern const Text kTitleDontScan;          // "\"Don't scan\""
extern const Text kTitleDontRemoveFiles;   // "\"Don't remove files\""
extern const Text kTitleDontRemoveDirs;    // "\"Don't remove dirs\""

// --- Drive loop, walker ------------------------------------------------------
extern const Text kOnDisk;            // "── On disk "
extern const Text kFoundColon;        // ": found:"
extern const Text kOnDiskTail;        // " ──"
extern const Text kScanAnotherDisk;   // "\n\rScan another disk?"
extern const Text kCurrentDirectory;  // "Current directory: "
// A subdirectory whose DOS path passes the path limit is not entered.
// Console: "WARNING: Path too long, not scanned: \"" + the path, shortened
// to fit one screen line, + "\""; the report line names the path in full.
std::string PathTooLongWarning(std::string_view dirPath);
std::string PathTooLongReport(std::string_view dirPath);

// --- Found-item handler and complementary check -------------------------------
// The editions assemble these differently (gender, path widths), so they are
// functions of their values. isDir chooses the kind word.
std::string ItemText(bool isDir, bool empty);   // "Found empty file \""
std::string SizeText(int64_t size);             // " (1,234 bytes)"
extern const size_t kItemPathWidth;             // 55, or 50 in Russian
std::string SiblingHeader(std::string_view dirPath);  // "In directory \"...\" exist:"
extern const Text kSiblingBytes;                // " bytes  "
std::string WarnAlone(std::string_view name);
std::string WarnAllDeleted(std::string_view name);
std::string WarnNewer(std::string_view name);
std::string WarnLarger(std::string_view name);
std::string WarnSmaller(std::string_view name);
std::string WarnOlder(std::string_view name);
extern const Text kWarnChecking;                // "This files complimentary checking."
extern const Text kWarningPrefix;               // "WARNING: "
// "WARNING: This file have attribute:" + names + "."
std::string AttributeWarning(bool isDir, std::string_view names);
extern const Text kAttrReadOnly;  // " ReadOnly"
extern const Text kAttrHidden;    // " Hidden"
extern const Text kAttrSystem;    // " System"
extern const Text kSkipped;       // " Skipped."
extern const Text kErase;         // "Erase? "
// The host path of the item asked about, when its DOS path hides it, on a
// line of its own: "  Host path: \"" + the path, shortened at its start to
// fit the line, + "\"".
std::string HostPathLine(std::string_view hostPath);
// The item text without a query: "empty file" / "file".
std::string UnqueriedText(bool isDir, bool empty);
// The item text after a query: the kind word, already capitalised.
std::string CapitalisedKind(bool isDir);
// The first letter of the item text through the edition's upper-casing.
std::string CapitaliseFirst(std::string_view text);
// Report line of a removal: text + " \"" + path + "\"" + sizeText + " removed."
std::string RemovedReportLine(std::string_view text, bool isDir,
                              std::string_view fullPath,
                              std::string_view sizeText);
// Console line of a removal. fullPath empty after a query (the text is then
// the capitalised kind word alone).
std::string RemovedConsoleLine(std::string_view text, bool isDir,
                               std::string_view fullPath,
                               std::string_view sizeText);
std::string WriteProtectedWarning(char drive);  // console, ends in "\n"
std::string WriteProtectedReport(char drive);
// Report line of a failed removal.
std::string CantRemoveReportLine(std::string_view text, bool isDir,
                                 std::string_view fullPath,
                                 std::string_view sizeText);
// Console line of a failed removal after a query, and without one.
std::string CantRemoveAfterQuery(bool isDir);
std::string CantRemoveLine(std::string_view text, bool isDir,
                           std::string_view fullPath,
                           std::string_view sizeText);
std::string BatchError(int code, std::string_view batchPath);

// --- Console helpers ---------------------------------------------------------
// The Yes/No keys after EditionUpCase, and the answer words.
bool IsYesKey(uint8_t upcased);
bool IsNoKey(uint8_t upcased);
extern const Text kYes;
extern const Text kNo;
extern const Text kTypeYesOrNo;  // "\rPlease type \"Y\" or \"N\" : "
extern const Text kPressAnyKey;  // "Press any key to continue..."

// --- Report and totals -------------------------------------------------------
extern const Text kWriting;        // "Writing \"VELMOR"
extern const Text kWritingTail;    // "\"...\r"
extern const Text kCantWrite;      // "Can't write \"VELMOR"
extern const Text kFilesLabel;     // " - Files  : "
extern const Text kCountSeparator; // " -- "
extern const Text kBytes;          // " bytes"
extern const Text kRemovedLabel;   // " - Removed: "
extern const Text kEmptyDirsLabel; // " - Empty directories: "
extern const Text kRemovedDirsLabel;  // " - Removed          : "

}  // namespace msg
