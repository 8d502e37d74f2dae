// Target matching: one extension mask against an extension text, and the
// whole decision for one file.
#pragma once

#include <cstdint>
#include <string_view>

struct TargetSet;

enum class MatchKind { None, Named, Mask, Empty };

struct TargetMatch {
  MatchKind kind = MatchKind::None;
  bool checkSiblings = false;
};

// Positions 1 to 3 of an extension text (after its dot), a byte each of a
// word, position 1 lowest, 00h past the text's end: what a mask's
// mustBytes is compared with.
uint32_t ExtensionChars(std::string_view text);

// Whether mask i (an index into TargetSet.masks) accepts the extension text
// (its dot and up to three bytes).
bool MaskAccepts(const TargetSet& targets, std::string_view text, int i);
// What the targets make of a file: named, matched by a mask, or empty
// (deleteEmptyFiles, the /0 switch).
TargetMatch MatchTarget(const TargetSet& targets, bool deleteEmptyFiles,
                        std::string_view name, std::string_view extension,
                        int64_t size);
