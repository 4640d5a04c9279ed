// qorapp with a disk that fills up at each 128-byte boundary of the application file in turn
// (a file-size limit, SIGXFSZ ignored): the run must end with the report of a full disk, status
// 101, right where the write buffer that no longer fits is handed over, and the file must hold
// exactly the bytes the disk took before.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/pty_session.h"

namespace {

constexpr long kBufferSize = 128;
// On the terminal, whose output translation is back on when the report is written.
const char kFullDiskReport[] = "Runtime error 101 at 0002:0020.";

// The whole file of the applicant's run.
std::string WholeFile() {
  return FileBytesBefore(ApplicantDialogue().size());
}

// The limits to test: every boundary the file crosses, the disk full right at it (the write
// fails outright) or half a buffer past it (the write stores only part).
struct DiskLimit {
  long boundary;
  long past;
};

void PrintTo(const DiskLimit& limit, std::ostream* out) {
  *out << limit.boundary << " + " << limit.past << " bytes";
}

std::vector<DiskLimit> Limits() {
  std::vector<DiskLimit> limits;
  for (long boundary = 0; boundary < long(WholeFile().size()); boundary += kBufferSize) {
    limits.push_back({boundary, 0});
    if (boundary + kBufferSize / 2 < long(WholeFile().size())) {
      limits.push_back({boundary, kBufferSize / 2});
    }
  }
  return limits;
}

// Where the failing write comes: the buffer that ends past the limit is handed over when the
// file's text first reaches the end of that buffer, or else at the close after the last answer.
struct FailurePoint {
  size_t last_answered;    // the failing write follows this answer...
  bool before_next_shown;  // ...and comes before the next question (else it is the close)
};

FailurePoint WhereTheDiskFills(long boundary) {
  const std::vector<DialogueStep>& dialogue = ApplicantDialogue();
  size_t full_buffer = size_t(boundary + kBufferSize);
  for (size_t step = 0; step < dialogue.size(); ++step) {
    if (FileBytesBefore(step).size() >= full_buffer) return {step - 1, true};
    if (FileBytesAfterAnswer(step).size() >= full_buffer) return {step, true};
  }
  return {dialogue.size() - 1, false};
}

class DiskFullAtEveryBoundary : public testing::TestWithParam<DiskLimit> {};

TEST_P(DiskFullAtEveryBoundary, EndsWith101AndKeepsWhatTheDiskTook) {
  DiskLimit limit = GetParam();
  const std::vector<DialogueStep>& dialogue = ApplicantDialogue();
  FailurePoint failure = WhereTheDiskFills(limit.boundary);
  PtyOptions options;
  options.file_size_limit = limit.boundary + limit.past;
  PtySession session;
  ASSERT_TRUE(session.Start(options)) << session.error();
  for (size_t i = 0; i <= failure.last_answered; ++i) {
    ASSERT_TRUE(WaitForQuestion(session, dialogue[i])) << dialogue[i].name << "\n"
                                                       << session.Describe();
    ASSERT_TRUE(session.Type(dialogue[i].answer + "\r"));
  }
  ExitResult end = session.WaitForExit();

  EXPECT_FALSE(end.timed_out) << "the run did not end: " << Describe(end);
  EXPECT_EQ(end.status, 101) << Describe(end) << "\n" << session.Describe();
  EXPECT_TRUE(ScreenShows(session.screen(), kFullDiskReport)) << session.Describe();
  EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()));
  // Nothing is asked after the failing write.
  if (failure.last_answered + 1 < dialogue.size()) {
    EXPECT_FALSE(ScreenShows(session.screen(), dialogue[failure.last_answered + 1].prompt))
        << session.Describe();
  }
  EXPECT_EQ(session.output().find("Coded By"), std::string::npos) << "the credits were shown";

  std::string expected = WholeFile().substr(0, size_t(limit.boundary + limit.past));
  std::string file = ReadFile(session.directory() + "/" + kDialogueFileName);
  EXPECT_EQ(EscapeBytes(file), EscapeBytes(expected));
}

INSTANTIATE_TEST_SUITE_P(Form, DiskFullAtEveryBoundary, testing::ValuesIn(Limits()),
                         [](const testing::TestParamInfo<DiskLimit>& info) {
                           return "At" + std::to_string(info.param.boundary) + "Plus" +
                                  std::to_string(info.param.past);
                         });

// The run that fits: the same dialogue with the limit at the file's own size ends normally, so
// the failures above come from the limit and not from the dialogue.
TEST(DiskFullAtEveryBoundary, ALimitAtTheFilesOwnSizeLetsTheRunFinish) {
  const std::vector<DialogueStep>& dialogue = ApplicantDialogue();
  PtyOptions options;
  options.file_size_limit = long(WholeFile().size());
  PtySession session;
  ASSERT_TRUE(session.Start(options)) << session.error();
  for (const DialogueStep& step : dialogue) {
    ASSERT_TRUE(WaitForQuestion(session, step)) << step.name << "\n" << session.Describe();
    ASSERT_TRUE(session.Type(step.answer + "\r"));
  }
  ExitResult end = session.WaitForExit(std::chrono::milliseconds(10000));
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << session.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(session.directory() + "/" + kDialogueFileName)),
            EscapeBytes(WholeFile()));
}

}  // namespace
