// qorread's command line and run; the reading itself is in application.cc, the forms of output
// in output.cc.
#include "reader/reader.h"

#include <algorithm>
#include <cstring>

#include "reader/application.h"
#include "reader/output.h"

namespace qor {

namespace {

// Turns the command line into a list of files and a format, prints each file in that format and
// folds the outcomes into one exit status. RunReader goes through all arguments before it reads a
// file, then calls ReadOne on the files in order. ReadOne reports trouble on standard error at
// once but only appends to run.output, which Flush hands on between files and once at the end. The
// JSON array is split between them: ReadOne opens it, RunReader closes it.
constexpr char kHelp[] =
    "Usage: qorread [OPTION]... FILE...\n"
    "Print QOR application files (code page 437, CR LF) as UTF-8 text with LF line ends,\n"
    "and check that each is a whole application.\n"
    "\n"
    "  --json           one JSON array, one object per file\n"
    "  --csv            one CSV row per file, after a header row\n"
    "  --show-password  show the new-user password instead of ********\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 when every file is a complete application, 1 when a file is\n"
    "incomplete (its run ended early), 2 when a file is no application or cannot be read.\n";

// Output goes out in pieces of about this size, and at the end.
constexpr size_t kOutputPiece = 1 << 16;

enum class Format { kText, kJson, kCsv };

struct Run {
  ReaderSystem* system;
  Format format = Format::kText;
  bool show_password = false;
  std::vector<std::string> files;
  std::string output;  // not handed to standard output yet
  bool output_failed = false;
  bool printed_text = false;  // a file's text is out: the next one's header follows an empty line
};

void Message(Run& run, const std::string& file, const std::string& text) {
  run.system->WriteError("qorread: " + PrintableName(file) + ": " + text + "\n");
}

// After a failed write no other is tried, yet the buffer is still emptied, so it does not grow
// while the remaining files are read for their messages and status.
void Flush(Run& run) {
  if (!run.output_failed && !run.system->WriteOutput(run.output)) run.output_failed = true;
  run.output.clear();
}

// Reads one file, prints it and says what is wrong with it; its exit status.
int ReadOne(Run& run, const std::string& file, size_t index) {
  std::string bytes;
  Application app;
  // kNotRegularFile is no errno, so it is told apart before strerror sees it. When reading fails
  // only the cause is set, and the output and status below go by the state a new Application
  // starts with.
  if (int error = run.system->ReadFile(file, kMaxAppFileSize, &bytes); error != 0) {
    app.cause = error == kNotRegularFile ? "not a regular file" : strerror(error);
    Message(run, file, app.cause);
  } else if (bytes.size() > kMaxAppFileSize) {
    app.cause = "it is larger than any application file";
    Message(run, file, "not an application file: " + app.cause);
  } else {
    app = ReadApplication(bytes);
    if (app.state == AppFileState::kNotApplication) {
      Message(run, file, "not an application file: " + app.cause);
    } else if (app.state == AppFileState::kIncomplete) {
      Message(run, file,
              "incomplete, the run ended early: the first missing row is " +
                  DescribeRow(app.missing) + " (line " + std::to_string(app.missing_line) + ")");
    }
  }
  switch (run.format) {
    case Format::kText:
      if (app.state == AppFileState::kNotApplication) break;
      if (run.files.size() > 1) {
        // Goes by printed_text, not by index: when a bad first file is left out, the second is the
        // first to print and gets no empty line before its header.
        if (run.printed_text) run.output += "\n";
        run.output += "==> " + PrintableName(file) + " <==\n";
      }
      run.output += ApplicationAsText(app, run.show_password);
      run.printed_text = true;
      break;
    case Format::kJson:
      // Every file gives an object, an unreadable one too, so the index alone decides between
      // bracket and comma.
      run.output += index == 0 ? "[\n" : ",\n";
      // One line per object, non-ASCII characters unescaped; without the replace handler, dump
      // throws on a string that is not UTF-8.
      run.output += ApplicationAsJson(file, app, run.show_password)
                        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      break;
    case Format::kCsv:
      if (index == 0) run.output += CsvHeader();
      run.output += ApplicationAsCsv(file, app, run.show_password);
      break;
  }
  // Checked only between files, so a piece ends with a whole file and can exceed 65536 bytes by
  // part of that file's output.
  if (run.output.size() >= kOutputPiece) Flush(run);
  switch (app.state) {
    case AppFileState::kComplete:
      return kAllComplete;
    case AppFileState::kIncomplete:
      return kSomeIncomplete;
    case AppFileState::kNotApplication:
      break;
  }
  return kSomeUnreadable;
}

int UsageError(Run& run, const std::string& text) {
  run.system->WriteError("qorread: " + text + "\nTry 'qorread --help' for more information.\n");
  return kSomeUnreadable;
}

}  // namespace

int RunReader(const std::vector<std::string>& arguments, const char* version,
              ReaderSystem& system) {
  Run run;
  run.system = &system;
  bool json = false, csv = false, options_end = false;
  for (const std::string& argument : arguments) {
    // A lone "-" is a file name here, not standard input. Options may also follow file names,
    // until "--".
    if (options_end || !argument.starts_with("-") || argument == "-") {
      run.files.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help") {
      return system.WriteOutput(kHelp) ? kAllComplete : kSomeUnreadable;
    } else if (argument == "--version") {
      return system.WriteOutput(std::string("qorread (qor) ") + version + "\n") ? kAllComplete
                                                                                : kSomeUnreadable;
    } else if (argument == "--json") {
      json = true;
    } else if (argument == "--csv") {
      csv = true;
    } else if (argument == "--show-password") {
      run.show_password = true;
    } else {
      return UsageError(run, "unknown option '" + PrintableName(argument) + "'");
    }
  }
  if (json && csv) return UsageError(run, "--json and --csv exclude each other");
  if (run.files.empty()) return UsageError(run, "no application file given");
  run.format = json ? Format::kJson : csv ? Format::kCsv : Format::kText;

  int status = kAllComplete;
  for (size_t i = 0; i < run.files.size(); ++i) {
    // The statuses rise with severity, so the largest wins: 0, 2, 1 gives 2, and a bad file does
    // not stop the run.
    status = std::max(status, ReadOne(run, run.files[i], i));
  }
  if (run.format == Format::kJson) run.output += "\n]\n";
  Flush(run);
  if (run.output_failed) {
    system.WriteError("qorread: the output could not be written\n");
    return kSomeUnreadable;
  }
  return status;
}

}  // namespace qor
