// ASCII case folding for file names, and the rule that picks one of several matching names.
#include "launcher/name_match.h"

#include <string.h>  // a C header: the interpreter may use another C library

namespace qor {

namespace {

char FoldCase(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

}  // namespace

bool NamesEqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (FoldCase(*a) != FoldCase(*b)) return false;
  }
  return *a == *b;
}

bool IsBetterMatch(const char* name, const char* best, const char* wanted) {
  if (best == nullptr) return true;
  if (strcmp(best, wanted) == 0) return false;
  if (strcmp(name, wanted) == 0) return true;
  return strcmp(name, best) < 0;  // strcmp compares bytes as unsigned char
}

}  // namespace qor
