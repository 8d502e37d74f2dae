// The settings that read the same on every host: VELMOR_HEAP,
// VELMOR_THREADS, VELMOR_LOG, the on/off switches and --undo.
#include "platform/host_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(ParseHeapBudget, TakesDecimalBytesOnly) {
  const struct {
    const char* value;
    bool ok;
    size_t bytes;
  } cases[] = {
      {"0", true, 0},
      {"1048576", true, 1048576},
      {"18446744073709551615", true, 18446744073709551615u},
      {"18446744073709551616", false, 0},
      {"lots", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"12k", false, 0},
      {" 12", false, 0},
  };
  for (const auto& c : cases) {
    size_t bytes = 7;
    std::string error;
    EXPECT_EQ(dos::ParseHeapBudget(c.value, bytes, error), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.value;
    } else {
      EXPECT_EQ(bytes, 7u) << c.value;
      EXPECT_EQ(error.rfind("VELMOR_HEAP: ", 0), 0u) << error;
    }
  }
}

TEST(ParseThreadCount, TakesAPositiveDecimalCountOnly) {
  const struct {
    const char* value;
    bool ok;
    unsigned threads;
  } cases[] = {
      {"1", true, 1},   {"8", true, 8},     {"64", true, 64},
      {"65", true, 64}, {"99999999999999999999", true, 64},  // as many as used
      {"0", false, 0},  {"", false, 0},     {"-2", false, 0},
      {"4x", false, 0}, {" 4", false, 0},   {"four", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    unsigned threads = 7;
    std::string error;
    EXPECT_EQ(dos::ParseThreadCount(c.value, threads, error), c.ok);
    EXPECT_EQ(threads, c.ok ? c.threads : 7u);
    if (!c.ok) {
      EXPECT_EQ(error.rfind("VELMOR_THREADS: ", 0), 0u) << error;
    }
  }
}

TEST(ParseSwitchSetting, TakesZeroOrOneOnly) {
  for (const char* value : {"0", "1"}) {
    bool on = value[0] == '0';
    std::string error;
    EXPECT_TRUE(dos::ParseSwitchSetting("VELMOR_HOSTNAMES", value, on, error));
    EXPECT_EQ(on, value[0] == '1');
  }
  for (const char* value : {"", "2", "yes", "01", " 1"}) {
    SCOPED_TRACE(value);
    bool on = true;
    std::string error;
    EXPECT_FALSE(dos::ParseSwitchSetting("VELMOR_HOSTNAMES", value, on, error));
    EXPECT_TRUE(on);
    EXPECT_EQ(error.rfind("VELMOR_HOSTNAMES: not 0 or 1: \"", 0), 0u) << error;
  }
}

TEST(ParseJournalPath, TakesAnAbsolutePathOfTheHostOnly) {
  const struct {
    const char* value;
    bool windows;
    bool ok;
  } cases[] = {
      {"/home/u/velmor.jsonl", false, true}, {"", false, true},
      {"log.jsonl", false, false},           {"./log", false, false},
      {"~/log", false, false},               {"C:\\logs\\v.jsonl", true, true},
      {"\\\\server\\share\\v.jsonl", true, true}, {"C:v.jsonl", true, false},
      {"\\v.jsonl", true, false},            {"v.jsonl", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string path = "old", error;
    EXPECT_EQ(dos::ParseJournalPath(c.value, c.windows, path, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(path, c.value);
    } else {
      EXPECT_EQ(error.rfind("VELMOR_LOG: not an absolute path: \"", 0), 0u) << error;
    }
  }
}

TEST(UndoOption, IsTheUndoWithOneJournalOnly) {
  // log is copied while the words it points into are alive.
  const auto ask = [](std::vector<std::string> words, std::string& log) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    std::string_view found;
    const dos::UndoRequest request =
        dos::UndoOption(static_cast<int>(argv.size()), argv.data(), found);
    log.assign(found);
    return request;
  };
  std::string log;
  EXPECT_EQ(ask({"velmor", "--undo", "/home/u/v.jsonl"}, log), dos::UndoRequest::kUndo);
  EXPECT_EQ(log, "/home/u/v.jsonl");
  EXPECT_EQ(ask({"velmor", "--undo"}, log), dos::UndoRequest::kUndoMalformed);
  EXPECT_EQ(ask({"velmor", "--undo", ""}, log), dos::UndoRequest::kUndoMalformed);
  EXPECT_EQ(ask({"velmor", "--undo", "a", "b"}, log), dos::UndoRequest::kUndoMalformed);
  EXPECT_EQ(ask({"velmor", "/N", "--undo"}, log), dos::UndoRequest::kNotUndo);
  EXPECT_EQ(ask({"velmor"}, log), dos::UndoRequest::kNotUndo);
}

}  // namespace
