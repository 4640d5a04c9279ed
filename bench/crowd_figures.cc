// Hundreds of forms waiting at once, as on a board with many lines: the memory each one adds
// (its proportional set size, shared pages divided among their users) against as many copies
// of the static-glibc floor, and the echo of ten of them with the crowd waiting around them
// against the same ten alone.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "figures.h"
#include "process_memory.h"
#include "pty_child.h"
#include "round_order.h"

namespace {

constexpr char kApplyQuestion[] = "[Y/N] ? : ";
constexpr int kFew = 10;
constexpr int kQuietMs = 100;
constexpr char kPssFigure[] = "PSS per waiting form";
constexpr char kEchoFigure[] = "echo among waiting forms";

int CrowdSize(const Settings& settings) {
  return settings.quick ? 100 : 500;
}

// Starts count copies of the program, each waiting on its first screen; false when one fails.
bool StartWaiting(const std::string& program, int count, std::vector<PtyChild>* children) {
  for (int i = 0; i < count; ++i) {
    children->emplace_back();
    PtyChild& child = children->back();
    if (!StartOnPty({program}, &child) || !ReadUntil(&child, kApplyQuestion, 0, 10000)) {
      return false;
    }
  }
  return true;
}

void StopAll(std::vector<PtyChild>* children) {
  for (PtyChild& child : *children) StopChild(&child);
  children->clear();
}

void MeasureMemory(const Settings& settings, Report* report) {
  std::vector<Candidate> candidates = {
      {"C coloured screen, static glibc (floor)",
       {FloorPath(settings, "floor_screen", "glibc", report)},
       kApplyQuestion},
      {"qorapp", {settings.qorapp}, kApplyQuestion},
  };
  std::vector<std::vector<double>> samples(candidates.size());
  int rounds = settings.quick ? 1 : 2;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i : RoundOrder(candidates.size())) {
      std::vector<PtyChild> crowd;
      if (StartWaiting(candidates[i].argv[0], CrowdSize(settings), &crowd)) {
        for (PtyChild& child : crowd) ReadFor(&child, 0);
        for (PtyChild& child : crowd) {
          double kilobytes = ProportionalKilobytes(child.pid());
          if (kilobytes > 0) samples[i].push_back(kilobytes);
        }
      } else {
        report->notes.push_back(candidates[i].name + ": a crowd could not be started");
      }
      StopAll(&crowd);
    }
  }
  AddRows(report, kPssFigure, "kB", candidates, samples);
}

// Keys to each of the few forms in turn, a new random order for every key.
bool EchoAmong(std::vector<PtyChild>* few, int keys, std::vector<double>* samples) {
  for (int key = 0; key < keys; ++key) {
    for (size_t i : RoundOrder(few->size())) {
      double taken = TimeOneEcho(&(*few)[i], char('a' + key % 26));
      if (taken < 0) return false;
      samples->push_back(taken);
    }
  }
  return true;
}

void MeasureEchoInCrowd(const Settings& settings, Report* report) {
  std::vector<Candidate> phases = {
      {"qorapp, 10 forms waiting", {settings.qorapp}, kApplyQuestion},
      {"qorapp, " + std::to_string(CrowdSize(settings)) + " forms waiting",
       {settings.qorapp},
       kApplyQuestion},
  };
  std::vector<std::vector<double>> samples(phases.size());
  // The two phases of a round come one after the other, and the machine's moment moves the echo
  // of the one against the other by a tenth or more: many short rounds.
  int rounds = settings.quick ? 2 : 15;
  for (int round = 0; round < rounds; ++round) {
    std::vector<PtyChild> few;
    bool ok = StartWaiting(settings.qorapp, kFew, &few);
    // A first key each, so that every form has set its colour.
    for (PtyChild& child : few) ok = ok && TimeOneEcho(&child, 'x') >= 0;
    for (size_t phase : RoundOrder(phases.size())) {
      if (!ok) break;
      std::vector<PtyChild> crowd;
      if (phase == 1) ok = StartWaiting(settings.qorapp, CrowdSize(settings) - kFew, &crowd);
      // Both phases begin on a quiet machine, not straight after hundreds of starts.
      usleep(kQuietMs * 1000);
      std::vector<double> taken;
      ok = ok && EchoAmong(&few, 20, &taken);
      if (ok) samples[phase].insert(samples[phase].end(), taken.begin(), taken.end());
      StopAll(&crowd);
    }
    if (!ok) report->notes.push_back("an echo round among waiting forms failed");
    StopAll(&few);
  }
  AddRows(report, kEchoFigure, "us", phases, samples);
}

}  // namespace

void MeasureCrowdFigures(const Settings& settings, Report* report) {
  MeasureMemory(settings, report);
  MeasureEchoInCrowd(settings, report);
  MeasureNameFigures(settings, report);
  JudgeRatio(report, kPssFigure, "qorapp", "at most 1.3", 1.3);
  JudgeRatio(report, kEchoFigure,
             "qorapp, " + std::to_string(CrowdSize(settings)) + " forms waiting", "at most 1.2",
             1.2);
}
