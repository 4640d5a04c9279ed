// A question: its line on the screen, then its answer from line entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "form/console.h"

namespace qor {

uint8_t AskYesNo(const ShadedLabel& label, std::string_view suffix);
std::string AskAnswer(const ShadedLabel& label, std::string_view suffix, int max);
std::string AskAnswerTypedIn(const ShadedLabel& label, std::string_view suffix, int max,
                             std::string_view typed_in);
std::string AskMaskedAnswer(const ShadedLabel& label, std::string_view suffix, int max);

}  // namespace qor
