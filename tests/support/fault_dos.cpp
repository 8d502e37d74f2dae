// The fault-injecting Dos: rules decide which calls fail, everything else
// goes to the wrapped Dos; searches, readers and writers are wrapped too so
// that Find Next, ReadLine, WriteLine and Close can fail half-way.
#include "support/fault_dos.h"

#include <utility>

namespace dos {

// Calls that rules can touch get their code here: the first rule that matches and is due to fail
// supplies it, and kOk means forward. Run joins this with the forwarding and the log, and the Dos
// methods below are thin calls to it. Find First and the open calls also wrap the object they hand
// out, so that its later calls come back to the same rules and log. The wrappers keep a reference
// to their FaultDos, which must outlive them. Only the writer holds a failure state of its own.
int FaultDos::Injected(FaultOp op, const std::string& path) {
  for (ActiveRule& active : rules_) {
    const FaultRule& rule = active.rule;
    if (rule.op != op) continue;
    if (path.find(rule.path) == std::string::npos) continue;
    // A rule still waiting counts the call and lets the next rule look at it. With after 1 and
    // times 2, call 1 passes, calls 2 and 3 fail and call 4 passes again.
    if (active.seen < rule.after) {
      ++active.seen;
      continue;
    }
    // A rule that fires ends the loop, so later rules do not count this call; a used-up rule is
    // passed over.
    if (active.failed < rule.times) {
      ++active.failed;
      return rule.code;
    }
  }
  return kOk;
}

// Called once the result is known, so the newest entry belongs to the call just finished.
void FaultDos::Log(FaultOp op, const std::string& path, int result,
                   bool injected) {
  calls_.push_back({op, path, result, injected});
}

// The forward function runs before Run returns, so callers may capture their locals by reference.
template <typename Forward>
int FaultDos::Run(FaultOp op, const std::string& path, Forward forward) {
  int code = Injected(op, path);
  const bool injected = code != kOk;
  if (!injected) code = forward();
  Log(op, path, code, injected);
  return code;
}

class FaultDos::Search : public DirSearch {
 public:
  Search(FaultDos& owner, std::string pattern,
         std::unique_ptr<DirSearch> inner)
      : owner_(owner), pattern_(std::move(pattern)), inner_(std::move(inner)) {}

  // An injected failure leaves both the entry and the inner search untouched, so the next call
  // that passes gets the entry that was due.
  int Next(DirEntry& entry) override {
    return owner_.Run(FaultOp::FindNext, pattern_,
                      [&] { return inner_->Next(entry); });
  }

 private:
  FaultDos& owner_;
  std::string pattern_;
  std::unique_ptr<DirSearch> inner_;
};

class FaultDos::Reader : public TextReader {
 public:
  Reader(FaultDos& owner, std::string path, std::unique_ptr<TextReader> inner)
      : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}

  // As with Find Next, a failed read consumes no line of the inner reader.
  int ReadLine(std::string& line) override {
    return owner_.Run(FaultOp::ReadLine, path_,
                      [&] { return inner_->ReadLine(line); });
  }

 private:
  FaultDos& owner_;
  std::string path_;
  std::unique_ptr<TextReader> inner_;
};

// A writer that stays broken after its first injected failure, as a full
// disk does.
class FaultDos::Writer : public TextWriter {
 public:
  Writer(FaultDos& owner, std::string path, bool replace,
         std::unique_ptr<TextWriter> inner)
      : owner_(owner), path_(std::move(path)), replace_(replace),
        inner_(std::move(inner)) {}

  int WriteLine(std::string_view text) override {
    // A broken writer no longer asks the rules, so their counters stand still; the call is still
    // logged as injected.
    if (broken_ != kOk) {
      owner_.Log(FaultOp::WriteLine, path_, broken_, true);
      return broken_;
    }
    // The inner writer is gone after Close, and a later write is then denied.
    int code = owner_.Run(FaultOp::WriteLine, path_, [&] {
      return inner_ ? inner_->WriteLine(text) : int{kAccessDenied};
    });
    // Run has just logged this call, so the last entry tells whether a rule made the failure. A
    // failure of the wrapped writer itself does not break the writer for good.
    if (owner_.calls_.back().injected) broken_ = code;
    return code;
  }

  // Run is not used here, because a writer broken earlier must also count as injected. A Close
  // rule is asked first and its code wins over the one kept from WriteLine.
  int Close() override {
    int code = owner_.Injected(FaultOp::Close, path_);
    if (code == kOk) code = broken_;
    const bool injected = code != kOk;
    if (!injected) {
      code = inner_ ? inner_->Close() : int{kAccessDenied};
    } else if (inner_ && !replace_) {
      // The injected code is the one reported; the lines written so far
      // stay in the file whatever the real close gives.
      (void)inner_->Close();
    }
    // A replace writer dropped without its Close leaves the old file alone.
    inner_.reset();
    owner_.Log(FaultOp::Close, path_, code, injected);
    return code;
  }

 private:
  FaultDos& owner_;
  std::string path_;
  bool replace_;
  std::unique_ptr<TextWriter> inner_;
  // kOk until a rule fails a WriteLine, then the code that later writes repeat.
  int broken_ = kOk;
};

// Counts forwarded and injected calls alike; an empty path is found in every text.
int FaultDos::CountCalls(FaultOp op, const std::string& path) const {
  int count = 0;
  for (const FaultCall& call : calls_) {
    if (call.op == op && call.path.find(path) != std::string::npos) ++count;
  }
  return count;
}

int FaultDos::DriveMap(char letter) {
  return Run(FaultOp::DriveMap, std::string{letter, ':'},
             [&] { return inner_.DriveMap(letter); });
}

int FaultDos::ChangeDirectory(const std::string& path) {
  return Run(FaultOp::ChangeDirectory, path,
             [&] { return inner_.ChangeDirectory(path); });
}

int FaultDos::FindFirst(const std::string& pattern, uint8_t attrMask,
                        std::unique_ptr<DirSearch>& search, DirEntry& entry) {
  // Cleared before the rules are asked, so an injected failure cannot leave the caller with an
  // older search.
  search.reset();
  return Run(FaultOp::FindFirst, pattern, [&] {
    std::unique_ptr<DirSearch> inner;
    int code = inner_.FindFirst(pattern, attrMask, inner, entry);
    // The wrapper is made only on success; otherwise the search stays null.
    if (code == kOk) {
      search = std::make_unique<Search>(*this, pattern, std::move(inner));
    }
    return code;
  });
}

int FaultDos::GetAttributes(const std::string& path, uint8_t& attr) {
  return Run(FaultOp::GetAttributes, path,
             [&] { return inner_.GetAttributes(path, attr); });
}

int FaultDos::SetAttributes(const std::string& path, uint8_t attr) {
  return Run(FaultOp::SetAttributes, path,
             [&] { return inner_.SetAttributes(path, attr); });
}

int FaultDos::CreateFile(const std::string& path) {
  return Run(FaultOp::CreateFile, path,
             [&] { return inner_.CreateFile(path); });
}

// Rules and the log know this call as FaultOp::DeleteFile.
int FaultDos::DeleteFileWiped(const std::string& path) {
  return Run(FaultOp::DeleteFile, path,
             [&] { return inner_.DeleteFileWiped(path); });
}

int FaultDos::RemoveDirectory(const std::string& path) {
  return Run(FaultOp::RemoveDirectory, path,
             [&] { return inner_.RemoveDirectory(path); });
}

int FaultDos::OpenTextRead(const std::string& path,
                           std::unique_ptr<TextReader>& reader) {
  reader.reset();
  return Run(FaultOp::OpenRead, path, [&] {
    std::unique_ptr<TextReader> inner;
    int code = inner_.OpenTextRead(path, inner);
    if (code == kOk) {
      reader = std::make_unique<Reader>(*this, path, std::move(inner));
    }
    return code;
  });
}

int FaultDos::OpenTextAppend(const std::string& path,
                             std::unique_ptr<TextWriter>& writer) {
  writer.reset();
  return Run(FaultOp::OpenAppend, path, [&] {
    std::unique_ptr<TextWriter> inner;
    int code = inner_.OpenTextAppend(path, inner);
    if (code == kOk) {
      // With false, Close still closes the inner writer after a fault, which keeps the lines
      // written so far.
      writer = std::make_unique<Writer>(*this, path, false, std::move(inner));
    }
    return code;
  });
}

int FaultDos::OpenTextReplace(const std::string& path,
                              std::unique_ptr<TextWriter>& writer) {
  writer.reset();
  return Run(FaultOp::OpenReplace, path, [&] {
    std::unique_ptr<TextWriter> inner;
    int code = inner_.OpenTextReplace(path, inner);
    if (code == kOk) {
      // With true, Close drops the inner writer unclosed after a fault, so the old file is not
      // replaced.
      writer = std::make_unique<Writer>(*this, path, true, std::move(inner));
    }
    return code;
  });
}

int FaultDos::ClaimForRun(const std::string& path) {
  return Run(FaultOp::ClaimForRun, path, [&] { return inner_.ClaimForRun(path); });
}

// The call has no path, so only a rule with an empty path can match it.
int FaultDos::ReadExecutableImage(std::string& image) {
  return Run(FaultOp::ReadExecutableImage, "",
             [&] { return inner_.ReadExecutableImage(image); });
}

int FaultDos::Exec(const std::string& program, const std::string& tail) {
  return Run(FaultOp::Exec, program + " " + tail,
             [&] { return inner_.Exec(program, tail); });
}

}  // namespace dos
