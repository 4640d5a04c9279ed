// The questions of the form: the question line, then the answer reader.
#include "form/questions.h"

#include "form/line_entry.h"

namespace qor {

uint8_t AskYesNo(const ShadedLabel& label, std::string_view suffix) {
  WriteQuestionLine(label, suffix);
  return ReadYesNo();
}

// Only the reader gets max; the question line is drawn without knowing how long the answer may be.
std::string AskAnswer(const ShadedLabel& label, std::string_view suffix, int max) {
  WriteQuestionLine(label, suffix);
  return ReadAnswer(max);
}

// typed_in is a view passed on to the reader, so its bytes must last until this returns.
std::string AskAnswerTypedIn(const ShadedLabel& label, std::string_view suffix, int max,
                             std::string_view typed_in) {
  WriteQuestionLine(label, suffix);
  return ReadAnswerTypedIn(max, typed_in);
}

// Only the reader differs from AskAnswer; the question line is drawn the same.
std::string AskMaskedAnswer(const ShadedLabel& label, std::string_view suffix, int max) {
  WriteQuestionLine(label, suffix);
  return ReadMaskedAnswer(max);
}

}  // namespace qor
