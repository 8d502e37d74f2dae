// Index files written byte by byte for the tests of the index reader, as
// git lays them out: the header, entries of versions 2 to 4, extensions,
// a checksum; and EWAH bitmaps for the split index's link extension.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace index_test {

// A nonzero extendedFlags makes the entry two bytes longer, a form the reader takes from version 3
// on and refuses in version 2.
struct Entry {
  std::string path;
  uint32_t mode = 0100644;
  uint16_t extendedFlags = 0;  // 0x4000 skip-worktree, 0x2000 intent-to-add
};

struct Extension {
  std::string signature;
  std::string data;
};

// Most significant byte first: PutBig(out, 0x4008, 2) appends 40 08. Bits above the given byte
// count are dropped.
inline void PutBig(std::string& out, uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

// Seven bits to a byte, built from the low end and then reversed; the high bit marks that more
// bytes follow. Each carry takes one off, so no number has two spellings: 127 is 7F, 128 is 80 00,
// 300 is 81 2C.
inline void PutVarint(std::string& out, uint64_t value) {
  std::string reversed(1, static_cast<char>(value & 127));
  while (value >>= 7) {
    --value;
    reversed += static_cast<char>(128 | (value & 127));
  }
  out.append(reversed.rbegin(), reversed.rend());
}

struct IndexSpec {
  IndexSpec(uint32_t version, std::vector<Entry> entries,
            std::vector<Extension> extensions = {}, size_t hashSize = 20,
            std::string checksum = {})
      : version(version), entries(std::move(entries)),
        extensions(std::move(extensions)), hashSize(hashSize),
        checksum(std::move(checksum)) {}
  uint32_t version;
  std::vector<Entry> entries;
  std::vector<Extension> extensions;
  size_t hashSize;
  std::string checksum;  // empty: hashSize bytes of 0xAB
};

inline void PutEntry(std::string& out, const IndexSpec& spec, const Entry& entry,
                     std::string& previous) {
  const size_t start = out.size();
  for (int i = 0; i < 6; ++i) PutBig(out, 0, 4);  // ctime, mtime, dev, ino
  PutBig(out, entry.mode, 4);
  for (int i = 0; i < 3; ++i) PutBig(out, 0, 4);  // uid, gid, size
  out.append(spec.hashSize, '\x11');
  const bool extended = entry.extendedFlags != 0;
  const size_t length = entry.path.size() < 0xFFF ? entry.path.size() : 0xFFF;
  PutBig(out, (extended ? 0x4000 : 0) | length, 2);
  if (extended) PutBig(out, entry.extendedFlags, 2);
  // Version 4 writes how much to strip from the name before, then the new tail and a NUL, without
  // padding. After pkg/sub/fixture.bak (19 characters), pkg/subdir/x shares 7, so it becomes 12
  // and "dir/x".
  if (spec.version >= 4) {
    size_t common = 0;
    while (common < previous.size() && common < entry.path.size() &&
           previous[common] == entry.path[common]) {
      ++common;
    }
    PutVarint(out, previous.size() - common);
    out += entry.path.substr(common);
    out += '\0';
  } else {
    out += entry.path;
    // Rounds up to a multiple of eight counted from the entry's start, with at least one NUL:
    // "Makefile" makes 62 + 8 = 70 bytes and gets two, while an entry of 72 bytes grows to 80.
    const size_t size = ((out.size() - start) + 8) & ~size_t{7};
    out.append(start + size - out.size(), '\0');
  }
  previous = entry.path;
}

inline std::string IndexBytes(const IndexSpec& spec) {
  std::string out = "DIRC";
  PutBig(out, spec.version, 4);
  PutBig(out, spec.entries.size(), 4);
  std::string previous;
  for (const Entry& entry : spec.entries) PutEntry(out, spec, entry, previous);
  for (const Extension& ext : spec.extensions) {
    out += ext.signature;
    PutBig(out, ext.data.size(), 4);
    out += ext.data;
  }
  // The checksum is a filler, not computed from the bytes. A shared index must be given one, since
  // the split index finds and checks it by that value.
  out += spec.checksum.empty() ? std::string(spec.hashSize, '\xAB') : spec.checksum;
  return out;
}

// A bitmap with the given bits set (ascending), as git's EWAH writer
// would: runs of clear or set words, each followed by its literal words.
inline std::string EwahBytes(const std::vector<uint32_t>& bits) {
  std::vector<uint64_t> words;
  for (const uint32_t bit : bits) {
    if (words.size() <= bit / 64) words.resize(bit / 64 + 1, 0);
    words[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  std::vector<uint64_t> encoded;
  // The second condition gives an empty bitmap its one marker word; without it no word at all
  // would be written.
  for (size_t i = 0; i < words.size() || encoded.empty();) {
    const bool runBit = i < words.size() && words[i] == ~uint64_t{0};
    uint64_t run = 0;
    while (i < words.size() && words[i] == (runBit ? ~uint64_t{0} : 0)) ++run, ++i;
    std::vector<uint64_t> literals;
    while (i < words.size() && words[i] != 0 && words[i] != ~uint64_t{0}) {
      literals.push_back(words[i++]);
    }
    // The run bit is bit 0, the run length starts at bit 1 and the literal count at bit 33. Bits
    // 64 to 191 and 200 take two markers: one clear word with no literals, then two set words with
    // one literal.
    encoded.push_back((uint64_t{literals.size()} << 33) | (run << 1) | (runBit ? 1 : 0));
    encoded.insert(encoded.end(), literals.begin(), literals.end());
  }
  std::string out;
  PutBig(out, words.size() * 64, 4);
  PutBig(out, encoded.size(), 4);
  for (const uint64_t word : encoded) PutBig(out, word, 8);
  PutBig(out, 0, 4);
  return out;
}

// Both bitmaps count positions in the shared index, from 0, and not in the split one.
inline std::string LinkData(const std::string& sharedHash,
                            const std::vector<uint32_t>& deleted,
                            const std::vector<uint32_t>& replaced) {
  return sharedHash + EwahBytes(deleted) + EwahBytes(replaced);
}

}  // namespace index_test
