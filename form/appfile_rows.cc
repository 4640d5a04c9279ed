// The application file's rows, in the order the form writes them (code page 437 bytes).
#include "form/appfile_rows.h"

namespace qor {

namespace {
using K = AppRowKind;
}  // namespace

// Defined constexpr so that the order is checked at compile time; the header's declaration keeps
// it one object for the whole program.
constexpr AppRow kAppRows[kAppRowCount] = {
    {kRowTop, K::kEmpty, "", "", "", "", 0, ""},
    {kRowBanner, K::kFixed,
     "                  \xC4\xC4\xC4\xC4\xC4\xCD QOR Application \xCD\xC4\xC4\xC4\xC4\xC4", "", "",
     "", 0, ""},
    {kRowUnderBanner, K::kEmpty, "", "", "", "", 0, ""},
    {kRowPersonalHeading, K::kFixed, "\xFE Personal Info \xFE", "", "", "", 0, ""},
    {kRowAlias, K::kAnswer, "Alias : ", "alias", "", "", 0, ""},
    {kRowFullName, K::kAnswer, "FullName : ", "full_name", "", "", 0, ""},
    {kRowBirthDate, K::kAnswer, "Birth Date : ", "birth_date", "", "", 0, ""},
    {kRowVoicePhone, K::kAnswer, "Voice Phone : ", "voice_phone", "", "", 0, ""},
    {kRowDataPhone, K::kAnswer, "Data Phone : ", "data_phone", "", "", 0, ""},
    {kRowVoiceMailBox, K::kAnswer, "Voice Mail Box : ", "voice_mail_box", "", "I Don't Have a VMB.",
     1, "has_voice_mail_box"},
    {kRowModem, K::kAnswer, "Modem Spec. : ", "modem", "", "", 0, ""},
    {kRowPersonalEnd1, K::kEmpty, "", "", "", "", 0, ""},
    {kRowPersonalEnd2, K::kEmpty, "", "", "", "", 0, ""},
    {kRowSysopHeading, K::kFixed, "\xFE Sysop Info \xFE", "", "", "", 0, ""},
    {kRowBoardName, K::kAnswer, "Bbs Name : ", "board_name", "", "Im not a Sysop.", 9, "sysop"},
    {kRowNodes, K::kAnswer, "Node : ", "nodes", "", "", 0, ""},
    {kRowNode1Phone, K::kAnswer, "Node 1 : ", "node_1_phone", "", "", 0, ""},
    {kRowBoardNet, K::kAnswer, "Board Net : ", "board_net", "", "", 0, ""},
    {kRowMailer, K::kAnswer, "Mailer : ", "mailer", "", "", 0, ""},
    {kRowNewUserPassword, K::kAnswer, "NUP : ", "new_user_password", "", "", 0, ""},
    {kRowDistro, K::kAnswer, "Distro : ", "distro", "", "", 0, ""},
    {kRowUsers, K::kAnswer, "Number of users : ", "users", "", "", 0, ""},
    {kRowHdSpace, K::kAnswer, "HD Space : ", "hd_space", " Megz.", "", 0, ""},
    {kRowOtherStart1, K::kEmpty, "", "", "", "", 0, ""},
    {kRowOtherStart2, K::kEmpty, "", "", "", "", 0, ""},
    {kRowOtherHeading, K::kFixed, "\xFE Other Info \xFE", "", "", "", 0, ""},
    {kRowProgrammer, K::kAnswer, "Programmer in : ", "programming_language", "",
     "Im not a programmer.", 1, "programmer"},
    {kRowGroup, K::kAnswer, "Group Affiliate : ", "group", "", "Im not affiliate with any group.",
     1, "group_affiliate"},
    {kRowRolesStart1, K::kEmpty, "", "", "", "", 0, ""},
    {kRowRolesStart2, K::kEmpty, "", "", "", "", 0, ""},
    {kRowRolesHeading, K::kFixed, "\xFE Doing for QOR \xFE", "", "", "", 0, ""},
    {kRowCourier, K::kVerdict, "Courier LD : ", "courier_ld", "", "", 0, ""},
    {kRowDistributionSite, K::kVerdict, "Distribution Site : ", "distribution_site", "", "", 0, ""},
    {kRowLoadersCoder, K::kVerdict, "Loaders / Coder : ", "loaders_coder", "", "", 0, ""},
    {kRowAnsiArtist, K::kVerdict, "ANSi  : ", "ansi_artist", "", "", 0, ""},
    {kRowVgaGifArtist, K::kVerdict, "VGA/GiF  : ", "vga_gif_artist", "", "", 0, ""},
    {kRowCrackingScanning, K::kVerdict, "Cracking / Scanning : ", "cracking_scanning", "", "", 0,
     ""},
    {kRowLast, K::kEmpty, "", "", "", "", 0, ""},
};
namespace {

// Walks the table and compares each row's stored id with its index. WriteAppRow, WriteAppFixed and
// WriteAppInstead index kAppRows directly by AppRowId, so two swapped rows would put the wrong
// label in front of an answer. With the alias and full name entries swapped, kAppRows[4].id would
// be 5 and the walk would end with false at i = 4.
constexpr bool IdsMatchPositions() {
  // The bound also catches a forgotten entry: the array's size is fixed at kAppRowCount, so a
  // short list still compiles and its tail is zero-initialized. Without the kRowLast entry,
  // kAppRows[37].id would be 0, not 37.
  for (int i = 0; i < kAppRowCount; ++i) {
    // Only the id is compared. The instead_rows counts rest on the same order but are not checked
    // here: the 9 at kRowBoardName (14) spans rows 14 to 22, through kRowHdSpace, so a row added
    // to that block needs the count raised too.
    if (kAppRows[i].id != i) return false;
  }
  return true;
}
// Stops the build on a mismatch, at no cost at run time. It has to stand below the table in this
// file, because the header declares kAppRows without its values. A new row needs its id and its
// entry at the same position in both lists, ahead of kAppRowCount.
static_assert(IdsMatchPositions(), "one row per AppRowId, in the order of the ids");

}  // namespace

}  // namespace qor
