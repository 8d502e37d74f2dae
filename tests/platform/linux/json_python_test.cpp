// The journal's JSON lines against a real parser: Python's json reads
// every line the writer makes as the values it was given, and the reader
// reads what Python writes (with and without its ASCII escapes).
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/host_tree.h"
#include "platform/json_line.h"

namespace {

using host_test::HostTree;

// Hostile strings of a host: every control byte, quotes, backslashes,
// multi-byte and astral characters, separators JSON has opinions on.
std::vector<std::string> HostileStrings() {
  std::vector<std::string> values;
  std::string controls;
  // Starts at 1 because NUL gets a value of its own below. The run holds \n and \r, which must
  // leave the writer escaped or the script's line-by-line reading would split the record.
  for (int c = 1; c < 0x20; ++c) controls += static_cast<char>(c);
  values.push_back(controls);
  // The explicit length keeps the NUL; built from the literal alone, the string would be empty.
  values.push_back(std::string("\0", 1));
  values.push_back("\"\\/\\\\\"");
  values.push_back("C:\\OLDL~77L\\APPL~18L.TMP");
  values.push_back("\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C \xE2\x80\xA8\xE2\x80\xA9 \xF0\x9F\x98\x80");
  values.push_back("\x7F end");
  return values;
}

std::string RunPython(const std::string& script, const std::string& arg) {
  // The shell sees the script in single quotes and arg in none, so a script may hold no single
  // quote and a path no space. Python's traceback joins the output and so reaches the failure
  // message.
  const std::string command = "python3 -c '" + script + "' " + arg + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  return out;
}

TEST(JsonPython, PythonReadsEveryLineAsTheValuesGiven) {
  HostTree tree;
  const std::vector<std::string> values = HostileStrings();
  {
    // The inner block closes the stream, so that the lines are on disk before Python opens the
    // file.
    std::ofstream lines(tree.Path("lines.jsonl"), std::ios::binary);
    for (const std::string& value : values) {
      dos::JsonLine line;
      line.String("v", value);
      // A lone 0xFF is never valid UTF-8: the script expects U+FFFD at the end of "host" and the
      // true byte in "host_hex".
      line.HostPath("host", value + "\xFF");
      // This is -(2^53 + 1), which a double cannot hold; a detour through one would show as
      // ...992.
      line.Number("n", -9007199254740993);
      // Nanoseconds in, seconds out. Python reads them as a double, whose steps here are about
      // 2.4e-7, hence the tolerance of 1e-6.
      line.Raw("mtime", dos::SecondsText(1700000000123456789));
      lines << line.End();
    }
  }
  // Python writes each value back as hexadecimal UTF-8, with the checks
  // of the other fields.
  const std::string script =
      "import json,sys\n"
      "for l in open(sys.argv[1],encoding=\"utf-8\"):\n"
      "  r=json.loads(l)\n"
      "  assert r[\"host\"].endswith(\"\\ufffd\"), r\n"
      "  assert bytes.fromhex(r[\"host_hex\"]).endswith(b\"\\xff\"), r\n"
      "  assert r[\"n\"]==-9007199254740993 and abs(r[\"mtime\"]-1700000000.123456789)<1e-6\n"
      "  print(r[\"v\"].encode(\"utf-8\").hex())\n";
  const std::string out = RunPython(script, tree.Path("lines.jsonl"));
  std::string expected;
  for (const std::string& value : values) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : value) {
      // Without the cast a signed char such as 0xD0 would give a negative index; with it, the
      // digits are "d" and "0".
      expected += kHex[static_cast<unsigned char>(c) >> 4];
      expected += kHex[static_cast<unsigned char>(c) & 15];
    }
    expected += '\n';
  }
  EXPECT_EQ(out, expected);
}

TEST(JsonPython, TheReaderReadsWhatPythonWrites) {
  HostTree tree;
  const std::vector<std::string> values = HostileStrings();
  {
    std::ofstream hex(tree.Path("values.txt"));
    for (const std::string& value : values) {
      for (char c : value) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        hex << two;
      }
      hex << '\n';
    }
  }
  // Two lines per value: one escaped, where U+1F600 becomes a surrogate pair, with a nested "v"
  // that must not be confused with the outer one; one compact, in raw UTF-8.
  const std::string script =
      "import json,sys\n"
      "for l in open(sys.argv[1]):\n"
      "  v=bytes.fromhex(l.strip()).decode(\"utf-8\")\n"
      "  print(json.dumps({\"v\":v,\"o\":{\"v\":[v]}}))\n"
      "  print(json.dumps({\"v\":v}, ensure_ascii=False, separators=(\",\",\":\")))\n";
  const std::string out = RunPython(script, tree.Path("values.txt"));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 2 * values.size()) << out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<dos::JsonField> fields;
    ASSERT_TRUE(dos::ParseJsonLine(lines[i], fields)) << lines[i];
    EXPECT_EQ(fields[0].value, values[i / 2]) << lines[i];
  }
}

}  // namespace
