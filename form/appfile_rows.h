// The rows of the application file in file order, with their labels: the question sections write
// their rows from this table, and qorread reads files back with it.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor {

enum class AppRowKind : uint8_t {
  kEmpty,    // an empty line
  kFixed,    // a fixed line: the banner or a block heading
  kAnswer,   // the label, the answer as it was read, then the suffix
  kVerdict,  // a role: the label, then kAppYes or kAppNo
};

struct AppRow {
  int id;  // its index in kAppRows, checked when the table is built
  AppRowKind kind;
  std::string_view text;    // the fixed line, or the label in front of the answer or verdict
  std::string_view key;     // the answer's stable name for readers ("full_name"); empty for layout
  std::string_view suffix;  // written behind the answer (" Megz.")
  // After a no to the question in front of this row, this fixed line stands instead of this row
  // and the instead_rows - 1 rows after it; choice_key names that yes/no choice for readers.
  std::string_view instead;
  int instead_rows;
  std::string_view choice_key;
};

enum AppRowId : int {
  kRowTop,
  kRowBanner,
  kRowUnderBanner,
  kRowPersonalHeading,
  kRowAlias,
  kRowFullName,
  kRowBirthDate,
  kRowVoicePhone,
  kRowDataPhone,
  kRowVoiceMailBox,
  kRowModem,
  kRowPersonalEnd1,
  kRowPersonalEnd2,
  kRowSysopHeading,
  kRowBoardName,
  kRowNodes,
  kRowNode1Phone,
  kRowBoardNet,
  kRowMailer,
  kRowNewUserPassword,
  kRowDistro,
  kRowUsers,
  kRowHdSpace,
  kRowOtherStart1,
  kRowOtherStart2,
  kRowOtherHeading,
  kRowProgrammer,
  kRowGroup,
  kRowRolesStart1,
  kRowRolesStart2,
  kRowRolesHeading,
  kRowCourier,
  kRowDistributionSite,
  kRowLoadersCoder,
  kRowAnsiArtist,
  kRowVgaGifArtist,
  kRowCrackingScanning,
  kRowLast,  // the empty line that ends the file
  kAppRowCount
};

inline constexpr std::string_view kAppYes = "Yah!";
inline constexpr std::string_view kAppNo = "Nope!";

extern const AppRow kAppRows[kAppRowCount];

}  // namespace qor
