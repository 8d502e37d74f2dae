// The catalogue walk, compiled once for each catalogue: the build renames
// the namespace msg to msg_en or msg_ru for this file and the catalogue.
#include "messages/catalogue_walk.h"

#include "messages/messages.h"

namespace msg {

namespace {

// Stringizing the argument makes the key from the same token that names the constant, so the two
// can't drift apart: CATALOGUE_TEXT(kOn) becomes {"kOn", std::string(kOn)}. The key carries no
// namespace, so a text has the same key in both editions. The constant itself is looked up in msg,
// which is whichever catalogue the build selected.
#define CATALOGUE_TEXT(name) {#name, std::string(name)}

// The list is kept by hand. A name that one catalogue lacks stops that edition's build, but a
// constant added to the catalogue is not walked until it gets a line here. The order of the lines
// is the order of the entries in the finished walk, and nothing filters out a name listed twice.
std::vector<CatalogueEntry> Texts() {
  return {
      CATALOGUE_TEXT(kEditionName),
      CATALOGUE_TEXT(kGnuName),
      CATALOGUE_TEXT(kGnuHelp),
      CATALOGUE_TEXT(kBanner),
      CATALOGUE_TEXT(kReportHeader),
      CATALOGUE_TEXT(kIntegrityWarning),
      CATALOGUE_TEXT(kWillBeScan),
      CATALOGUE_TEXT(kInCurrentDirectory),
      CATALOGUE_TEXT(kOn),
      CATALOGUE_TEXT(kCurrentDirInDontScan),
      CATALOGUE_TEXT(kBatchNotFound),
      CATALOGUE_TEXT(kAllFilesWarning),
      CATALOGUE_TEXT(kSentenceAll),
      CATALOGUE_TEXT(kSentenceEmpty),
      CATALOGUE_TEXT(kSentenceFiles),
      CATALOGUE_TEXT(kSentenceDirectories),
      CATALOGUE_TEXT(kSentenceWillBe),
      CATALOGUE_TEXT(kSentenceDeleted),
      CATALOGUE_TEXT(kSentenceWithout),
      CATALOGUE_TEXT(kSentenceQuery),
      CATALOGUE_TEXT(kContinue),
      CATALOGUE_TEXT(kErrorPrefix),
      CATALOGUE_TEXT(kHeapOverflow),
      CATALOGUE_TEXT(kInternalError),
      CATALOGUE_TEXT(kPleaseReport),
      CATALOGUE_TEXT(kSupportPhone),
      CATALOGUE_TEXT(kUserBreakConsole),
      CATALOGUE_TEXT(kUserBreakReport),
      CATALOGUE_TEXT(kAllFound),
      CATALOGUE_TEXT(kAllFoundTail),
      CATALOGUE_TEXT(kBreakEcho),
      CATALOGUE_TEXT(kTooManyDrives),
      CATALOGUE_TEXT(kTooManyExtensions),
      CATALOGUE_TEXT(kInvalidExtension),
      CATALOGUE_TEXT(kTooManyFilenames),
      CATALOGUE_TEXT(kInvalidFilename),
      CATALOGUE_TEXT(kIllegalParameter),
      CATALOGUE_TEXT(kInvalidDriveName),
      CATALOGUE_TEXT(kQuoteTail),
      CATALOGUE_TEXT(kNothingToSearch),
      CATALOGUE_TEXT(kInvalidListName),
      CATALOGUE_TEXT(kNotEnoughMemory),
      CATALOGUE_TEXT(kReadConfiguration),
      CATALOGUE_TEXT(kFirstLineParms),
      CATALOGUE_TEXT(kCantReadConfig),
      CATALOGUE_TEXT(kReviewHeader),
      CATALOGUE_TEXT(kReviewHeaderTail),
      CATALOGUE_TEXT(kReviewNew),
      CATALOGUE_TEXT(kReviewNotFound),
      CATALOGUE_TEXT(kReviewArrow),
      CATALOGUE_TEXT(kReviewSave),
      CATALOGUE_TEXT(kReviewNewWord),
      CATALOGUE_TEXT(kReviewAnd),
      CATALOGUE_TEXT(kReviewRemove),
      CATALOGUE_TEXT(kReviewNotFounded),
      CATALOGUE_TEXT(kReviewElements),
      CATALOGUE_TEXT(kConfigNeedsChange),
      CATALOGUE_TEXT(kSaveSettings),
      CATALOGUE_TEXT(kCantWriteConfig),
      CATALOGUE_TEXT(kTitleDontScan),
      CATALOGUE_TEXT(kTitleDontRemoveFiles),
      CATALOGUE_TEXT(kTitleDontRemoveDirs),
      CATALOGUE_TEXT(kOnDisk),
      CATALOGUE_TEXT(kFoundColon),
      CATALOGUE_TEXT(kOnDiskTail),
      CATALOGUE_TEXT(kScanAnotherDisk),
      CATALOGUE_TEXT(kCurrentDirectory),
      CATALOGUE_TEXT(kSiblingBytes),
      CATALOGUE_TEXT(kWarnChecking),
      CATALOGUE_TEXT(kWarningPrefix),
      CATALOGUE_TEXT(kAttrReadOnly),
      CATALOGUE_TEXT(kAttrHidden),
      CATALOGUE_TEXT(kAttrSystem),
      CATALOGUE_TEXT(kSkipped),
      CATALOGUE_TEXT(kErase),
      CATALOGUE_TEXT(kYes),
      CATALOGUE_TEXT(kNo),
      CATALOGUE_TEXT(kTypeYesOrNo),
      CATALOGUE_TEXT(kPressAnyKey),
      CATALOGUE_TEXT(kWriting),
      CATALOGUE_TEXT(kWritingTail),
      CATALOGUE_TEXT(kCantWrite),
      CATALOGUE_TEXT(kFilesLabel),
      CATALOGUE_TEXT(kCountSeparator),
      CATALOGUE_TEXT(kBytes),
      CATALOGUE_TEXT(kRemovedLabel),
      CATALOGUE_TEXT(kEmptyDirsLabel),
      CATALOGUE_TEXT(kRemovedDirsLabel),
  };
}

#undef CATALOGUE_TEXT

// The functions, each with the edition's own texts as its text arguments.
std::vector<CatalogueEntry> Assembled() {
  // The first flag means a directory, the second an empty item. These phrases come from the
  // catalogue instead of being literals because they are fed back into CapitaliseFirst and the
  // removal lines below, which need words in the edition's own language and code page.
  const std::string file = UnqueriedText(false, false);
  const std::string emptyFile = UnqueriedText(false, true);
  const std::string emptyDir = UnqueriedText(true, true);
  // A four-digit count makes the thousands separator appear. The result brings its own leading
  // space and brackets, in Russian " (1,234 байт)", so the line builders can put it straight after
  // other text, and an empty string leaves no gap where a directory has no size.
  const std::string size = SizeText(1234);
  // The keys are plain literals, not derived from the calls, so a changed sample needs its key
  // changed by hand. The part in brackets keeps several calls of one function apart. Flag and
  // phrase must agree, as emptyDir goes with true, because the flag is passed separately from the
  // words. RemovedConsoleLine with an empty path and size gives the short form used after a query,
  // in Russian "Директория удалена."
  return {
      {"ItemText(file)", ItemText(false, false)},
      {"ItemText(empty file)", ItemText(false, true)},
      {"ItemText(empty directory)", ItemText(true, true)},
      {"SizeText(1234)", size},
      {"SiblingHeader", SiblingHeader(kSampleDir)},
      {"WarnAlone", WarnAlone(kSampleName)},
      {"WarnAllDeleted", WarnAllDeleted(kSampleName)},
      {"WarnNewer", WarnNewer(kSampleName)},
      {"WarnLarger", WarnLarger(kSampleName)},
      {"WarnSmaller", WarnSmaller(kSampleName)},
      {"WarnOlder", WarnOlder(kSampleName)},
      {"AttributeWarning(file)",
       AttributeWarning(false, std::string(kAttrReadOnly) + std::string(kAttrHidden))},
      {"AttributeWarning(directory)", AttributeWarning(true, kAttrHidden)},
      {"UnqueriedText(file)", file},
      {"UnqueriedText(empty file)", emptyFile},
      {"UnqueriedText(empty directory)", emptyDir},
      {"CapitalisedKind(file)", CapitalisedKind(false)},
      {"CapitalisedKind(directory)", CapitalisedKind(true)},
      {"CapitaliseFirst(file)", CapitaliseFirst(file)},
      {"CapitaliseFirst(empty file)", CapitaliseFirst(emptyFile)},
      {"RemovedReportLine(file)",
       RemovedReportLine(CapitaliseFirst(file), false, kSamplePath, size)},
      {"RemovedReportLine(empty directory)",
       RemovedReportLine(CapitaliseFirst(emptyDir), true, kSampleDir, "")},
      {"RemovedConsoleLine(empty file)",
       RemovedConsoleLine(CapitaliseFirst(emptyFile), false, kSamplePath, size)},
      {"RemovedConsoleLine(after a query)",
       RemovedConsoleLine(CapitalisedKind(true), true, "", "")},
      {"WriteProtectedWarning", WriteProtectedWarning(kSampleDrive)},
      {"WriteProtectedReport", WriteProtectedReport(kSampleDrive)},
      {"PathTooLongWarning", PathTooLongWarning(kSampleDir)},
      {"PathTooLongReport", PathTooLongReport(kSampleDir)},
      {"HostPathLine", HostPathLine(kSampleHostPath)},
      {"CantRemoveReportLine(file)",
       CantRemoveReportLine(file, false, kSamplePath, size)},
      {"CantRemoveReportLine(empty directory)",
       CantRemoveReportLine(emptyDir, true, kSampleDir, "")},
      {"CantRemoveAfterQuery(file)", CantRemoveAfterQuery(false)},
      {"CantRemoveAfterQuery(directory)", CantRemoveAfterQuery(true)},
      {"CantRemoveLine(empty file)",
       CantRemoveLine(emptyFile, false, kSamplePath, size)},
      {"CantRemoveLine(empty directory)",
       CantRemoveLine(emptyDir, true, kSampleDir, "")},
      {"BatchError", BatchError(8, kSampleBatch)},
  };
}

}  // namespace

// This is the one name here with external linkage. The helpers sit in an unnamed namespace, so the
// two compiled copies link together as msg_en::WalkCatalogue and msg_ru::WalkCatalogue. The
// entries come in a fixed order: texts, assembled lines, the usage screen, then the parameter
// lines, so the walks can be matched by key.
CatalogueWalk WalkCatalogue() {
  CatalogueWalk walk;
  walk.entries = Texts();
  // The vector returned by Assembled() is a temporary that the range-for keeps alive until the
  // loop ends; push_back copies each entry out of it.
  for (CatalogueEntry& entry : Assembled()) walk.entries.push_back(entry);
  // The usage screens are laid out differently: one entry for the screen.
  std::string usage;
  // The added line end marks where one element stops. An element that already ends in \n therefore
  // shows up as \n\r\n, which keeps it distinct from one without.
  for (const std::string& line : UsageLines()) usage += line + "\r\n";
  walk.entries.push_back({"UsageLines", usage});
  const std::vector<std::string>& parms = ParmsLines();
  // Keys count from 1, so parms[0] becomes "ParmsLines[1]". One entry for each line lets a
  // difference be traced to its line, and a screen of another length shows as extra or absent
  // keys.
  for (size_t i = 0; i < parms.size(); ++i)
    walk.entries.push_back({"ParmsLines[" + std::to_string(i + 1) + "]", parms[i]});
  // This is a count of lines, not a text, so it travels beside the entries: 21 means the pause
  // follows "ParmsLines[21]".
  walk.parmsPauseAfter = kParmsPauseAfter;
  return walk;
}

}  // namespace msg
