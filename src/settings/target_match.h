// Target matching: one extension mask against an extension text, and the
// whole decision for one file.
#pragma once

#include <cstdint>
#include <string_view>

enum class MatchKind { None, Named, Mask, Empty };

struct TargetMatch {
  MatchKind kind = MatchKind::None;
  bool checkSiblings = false;
};

// i is a mask number from 1.
bool MaskAccepts(std::string_view text, int i);
TargetMatch MatchTarget(std::string_view name, std::string_view extension,
                        int64_t size);
