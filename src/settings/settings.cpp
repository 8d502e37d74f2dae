// The switch set: the record of 26 flags, the default parms string, the
// setting of one switch with the immediate /Q and /N rules, and the
// normalisation that makes the switches consistent.
#include "settings/settings.h"

namespace {

struct SwitchField {
  char letter;
  uint8_t Settings::*field;
};

// Every switch letter and its field; /Q, /N and /U have their own rules.
constexpr SwitchField kSwitchFields[] = {
    {'L', &Settings::confirmEmptyFile},    {'R', &Settings::confirmEmptyDir},
    {'F', &Settings::deleteEmptyFiles},    {'D', &Settings::deleteEmptyDirs},
    {'M', &Settings::multipleFloppies},    {'S', &Settings::scanOnly},
    {'Z', &Settings::showSize},            {'E', &Settings::runBatch},
    {'A', &Settings::ignoreAttributes},    {'W', &Settings::warnings},
    {'X', &Settings::extendedWarnings},    {'O', &Settings::currentDirOnly},
    {'Y', &Settings::combineTargets},      {'I', &Settings::confirmNamedFile},
    {'V', &Settings::autosaveLists},       {'B', &Settings::useDontRemoveLists},
    {'J', &Settings::useDontScanList},     {'T', &Settings::dropMissingElements},
    {'K', &Settings::addNewElements},      {'G', &Settings::addDefaultTargets},
    {'\'', &Settings::reportDeleted},      {'"', &Settings::reportFound},
    {'C', &Settings::skipFirstConfirm},
};

}  // namespace

bool SetSwitch(Settings& settings, char letter, uint8_t value,
               bool& noConfirmSeen) {
  switch (letter) {
    case 'Q':
      settings.confirmAny = value;
      if (value) {
        settings.noConfirm = 0;
        noConfirmSeen = false;
      }
      return true;
    case 'N':
      settings.noConfirm = value;
      if (value) settings.confirmAny = 0;
      noConfirmSeen = value != 0;
      return true;
    case 'U':
      // /U means "don't scan subdirectories": the field holds the inverse.
      settings.scanSubdirs = value ? 0 : 1;
      return true;
    default:
      break;
  }
  for (const SwitchField& s : kSwitchFields) {
    if (s.letter == letter) {
      settings.*s.field = value;
      return true;
    }
  }
  return false;
}

void NormaliseSettings(Settings& settings) {
  if (settings.reportFound) settings.reportDeleted = 1;
  if (settings.confirmAny) settings.noConfirm = 0;
  if (settings.scanOnly) {
    settings.noConfirm = 1;
    settings.useDontRemoveLists = 0;
    settings.useDontScanList = 0;
  }
  if (!settings.warnings) settings.extendedWarnings = 0;
  if (settings.noConfirm) {
    settings.confirmAny = 0;
    settings.confirmEmptyFile = 0;
    settings.confirmEmptyDir = 0;
    settings.confirmNamedFile = 0;
    settings.warnings = 0;
  }
}
