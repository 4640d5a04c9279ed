// The main flow of the form and its opening screen, and the globals that live for the whole run.
#pragma once

#include <cstdint>
#include <string>

extern uint8_t ApplyFlag;  // 1 when the user answered yes to the opening question
extern std::string Alias;  // the applicant's alias, at most 30 characters

// The opening screen: title, rule and the apply question; sets ApplyFlag.
void AskApply();

// The whole run, from the console's preparation to the last screen; returns the exit status.
int RunForm();
