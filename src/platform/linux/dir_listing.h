// The listings of the Linux Dos: Find First and Find Next through a
// directory's DOS view, and the attributes of one entry. A view kept from
// an earlier listing looks at each entry again as it hands it out, so that
// what a listing shows is what a change is held to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/linux/path_resolver.h"
#include "platform/linux/view_cache.h"

namespace dos {

class DirListing {
 public:
  // paths and views outlive the listing.
  DirListing(PathResolver& paths, ViewCache& views) : paths_(paths), views_(views) {}

  int FindFirst(const std::string& pattern, uint8_t attrMask,
                std::unique_ptr<DirSearch>& search, DirEntry& entry);
  int GetAttributes(const std::string& path, uint8_t& attr);

 private:
  PathResolver& paths_;
  ViewCache& views_;
};

}  // namespace dos
