// The layout of the qorapp built with the tests, where it is linked in the order of
// form/link_order.txt: that the list still names the form's code and data, and that the linker
// laid a key's code and state where the list puts them. A list behind the code does no harm to
// what the form does, only to its time, so nothing else would notice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kPage = 4096;

struct Symbol {
  uint64_t address = 0;
  uint64_t size = 0;
  char type = '?';
};

// The program's defined symbols, as nm gives them.
std::map<std::string, Symbol> ProgramSymbols() {
  std::map<std::string, Symbol> symbols;
  FILE* nm = popen("nm -S --defined-only " QORAPP_PATH " 2>/dev/null", "r");
  if (nm == nullptr) return symbols;
  char line[4096];
  while (fgets(line, sizeof line, nm) != nullptr) {
    std::istringstream words(line);
    std::vector<std::string> word;
    for (std::string w; words >> w;) word.push_back(w);
    Symbol symbol;
    if (word.size() == 4) {
      symbol = {std::stoull(word[0], nullptr, 16), std::stoull(word[1], nullptr, 16), word[2][0]};
    } else if (word.size() == 3) {
      symbol = {std::stoull(word[0], nullptr, 16), 0, word[1][0]};
    } else {
      continue;
    }
    symbols.emplace(word.back(), symbol);
  }
  pclose(nm);
  return symbols;
}

// The list's groups: the runs of names between its comments, in order.
std::vector<std::vector<std::string>> ListedGroups() {
  std::vector<std::vector<std::string>> groups;
  std::ifstream list(QOR_LINK_ORDER_PATH);
  bool in_group = false;
  for (std::string line; std::getline(list, line);) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      in_group = false;
      continue;
    }
    if (!in_group) groups.emplace_back();
    in_group = true;
    groups.back().push_back(line);
  }
  return groups;
}

// The form's own names (and the C++ runtime's, which are as stable): mangled C++ names, and the
// form's globals, which begin with a capital. The C library's begin with a small letter or _.
bool IsTheFormsName(const std::string& name) {
  return name.rfind("_Z", 0) == 0 || (name[0] >= 'A' && name[0] <= 'Z');
}

uint64_t PagesSpanned(uint64_t start, uint64_t end) {
  return end / kPage - start / kPage + 1;
}

class LinkOrder : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef QORAPP_LINKED_IN_ORDER
    GTEST_SKIP() << "qorapp is linked in the order of its objects here (no lld)";
#endif
    symbols_ = ProgramSymbols();
    groups_ = ListedGroups();
    ASSERT_FALSE(symbols_.empty()) << "nm found no symbols in " QORAPP_PATH;
    ASSERT_GE(groups_.size(), 3u) << "the list should begin with a key's code, the table, the state";
  }

  // The lowest start and highest end of a group's names that are in the program.
  void Extent(const std::vector<std::string>& names, uint64_t* start, uint64_t* end) const {
    *start = UINT64_MAX;
    *end = 0;
    for (const std::string& name : names) {
      auto found = symbols_.find(name);
      if (found == symbols_.end()) continue;
      *start = std::min(*start, found->second.address);
      *end = std::max(*end, found->second.address + std::max<uint64_t>(found->second.size, 1) - 1);
    }
  }

  std::map<std::string, Symbol> symbols_;
  std::vector<std::vector<std::string>> groups_;
};

TEST_F(LinkOrder, EveryNameOfTheFormIsInTheProgram) {
#ifdef __clang__
  // Clang keeps some of the form's constants without a symbol, and names others otherwise.
  GTEST_SKIP() << "the list is made from GCC's build of the form";
#endif
  std::string missing;
  for (const auto& group : groups_) {
    for (const std::string& name : group) {
      if (IsTheFormsName(name) && symbols_.count(name) == 0) missing += " " + name;
    }
  }
  EXPECT_EQ(missing, "") << "renamed or gone; c++filt gives the plain names";
}

TEST_F(LinkOrder, AKeysCodeComesFirstOnTwoPages) {
  uint64_t start, end;
  Extent(groups_[0], &start, &end);
  ASSERT_LT(start, end) << "none of a key's functions is in the program";
  EXPECT_LE(PagesSpanned(start, end), 2u);
  // Nothing else of the program's code lies before or among them: every function there starts
  // where a listed one does (the C library's aliases share their function's address).
  std::set<uint64_t> listed;
  for (const std::string& name : groups_[0]) {
    auto found = symbols_.find(name);
    if (found != symbols_.end()) listed.insert(found->second.address);
  }
  std::string inside;
  for (const auto& [name, symbol] : symbols_) {
    bool code = symbol.type == 'T' || symbol.type == 't' || symbol.type == 'W';
    if (code && symbol.size > 0 && symbol.address <= end && listed.count(symbol.address) == 0) {
      inside += " " + name;
    }
  }
  EXPECT_EQ(inside, "");
}

TEST_F(LinkOrder, AKeysStateLiesOnOnePage) {
  std::vector<std::string> state;
  for (const std::string& name : groups_[2]) {
    if (IsTheFormsName(name)) state.push_back(name);
  }
  ASSERT_FALSE(state.empty());
  auto first = symbols_.find(state.front());
  ASSERT_NE(first, symbols_.end()) << state.front();
  EXPECT_EQ(first->second.address % kPage, 0u) << state.front() << " should start a page";
  uint64_t start, end;
  Extent(state, &start, &end);
  EXPECT_EQ(PagesSpanned(start, end), 1u)
      << "from " << std::hex << start << " to " << end;
}

}  // namespace
