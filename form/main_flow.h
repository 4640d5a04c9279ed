// The main flow of the form and its opening screen.
#pragma once

namespace qor {

// The opening screen: title, rule and the apply question; sets ApplyFlag.
void AskApply();

// The whole run, from the console's preparation to the last screen; returns the exit status.
int RunForm();

}  // namespace qor
