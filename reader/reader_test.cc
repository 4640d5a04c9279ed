// qorread's run on a fake system: output in pieces and in order, a failing output, and a file
// that is no application left out of the text but kept in JSON.
#include "reader/reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "tests/support/application_fixtures.h"

namespace qor {

namespace {

// Keeps the files, standard output and standard error of a run in memory, so that the tests can
// run RunReader without the operating system. A test fills files, runs, then compares the status,
// the pieces in writes and the text in errors. A piece is recorded even when output_fails makes
// the write report failure.
struct FakeReaderSystem : ReaderSystem {
  std::map<std::string, std::string> files;
  std::vector<std::string> writes;  // each piece handed to standard output
  std::string errors;
  bool output_fails = false;

  int ReadFile(const std::string& path, size_t limit, std::string* bytes) override {
    auto found = files.find(path);
    if (found == files.end()) return ENOENT;
    *bytes = found->second.substr(0, limit + 1);
    return 0;
  }
  bool WriteOutput(std::string_view bytes) override {
    writes.emplace_back(bytes);
    return !output_fails;
  }
  void WriteError(std::string_view bytes) override { errors += bytes; }
  std::string Output() const {
    std::string all;
    for (const std::string& piece : writes) all += piece;
    return all;
  }
};

TEST(RunReader, ManyFilesGoOutInPiecesInTheirOrder) {
  FakeReaderSystem fake;
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    names.push_back("f" + std::to_string(i));
    fake.files[names.back()] = YesApplicantFile();
  }
  EXPECT_EQ(RunReader(names, "1", fake), kAllComplete);
  // About 300 KB in pieces of at least 64 KiB makes some four full ones and a rest.
  EXPECT_GT(fake.writes.size(), 2u);  // not one 300 KB write at the end
  std::string out = fake.Output();
  size_t at = 0;
  for (const std::string& name : names) {
    // The search includes the closing mark, so f1 does not match the header of f10; starting after
    // the previous header makes a name out of order fail.
    size_t header = out.find("==> " + name + " <==\n", at);
    ASSERT_NE(header, std::string::npos) << name;
    at = header + 1;
  }
  EXPECT_EQ(fake.errors, "");
}

TEST(RunReader, AnOutputThatFailsIsReportedWithStatus2) {
  FakeReaderSystem fake;
  fake.files["a"] = YesApplicantFile();
  fake.output_fails = true;
  // One small file stays below the piece size, so the write that fails is the last one, after the
  // file itself was read as complete.
  EXPECT_EQ(RunReader({"--json", "a"}, "1", fake), kSomeUnreadable);
  EXPECT_EQ(fake.errors, "qorread: the output could not be written\n");
}

TEST(RunReader, NoApplicationIsLeftOutOfTheTextButKeptInJson) {
  FakeReaderSystem fake;
  fake.files["bad"] = "nothing\r\n";
  fake.files["good"] = YesApplicantFile();
  EXPECT_EQ(RunReader({"bad", "good"}, "1", fake), kSomeUnreadable);
  // Two files were named, so the header is there though only one prints. The second line feed is
  // the empty first line of the application itself.
  EXPECT_TRUE(fake.Output().starts_with("==> good <==\n\n")) << fake.Output();
  EXPECT_EQ(fake.errors,
            "qorread: bad: not an application file: it does not begin with the QOR Application "
            "banner\n");

  FakeReaderSystem json;
  // A fresh fake with the same files, so that the first run's output and messages do not mix with
  // this one's.
  json.files = fake.files;
  EXPECT_EQ(RunReader({"--json", "--", "bad", "good"}, "1", json), kSomeUnreadable);
  EXPECT_TRUE(json.Output().starts_with(
      "[\n{\"file\":\"bad\",\"complete\":false,\"error\":\"it does not begin with the QOR "
      "Application banner\"},\n{\"file\":\"good\",\"complete\":true,"))
      << json.Output();
  EXPECT_TRUE(json.Output().ends_with("}\n]\n"));
}

}  // namespace

}  // namespace qor
