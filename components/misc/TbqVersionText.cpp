/*
 * Packs a dotted version into one 64-bit number, first part in the highest bits, so that versions
 * compare as plain integers, and prints such numbers back.
 */
#include "TbqVersionText.h"

std::uint64_t ParseVersionString(const wxString &text) {
  std::uint64_t version = 0;
  std::uint64_t part = 0;
  int parts = 0;
  for (wxUniChar ch : text) {
    if (ch >= '0' && ch <= '9')
      part = (part * 10 + static_cast<unsigned>(ch.GetValue() - '0')) & 0xFFFF;
    else if (ch == '.' && parts < 3) {
      // The shifts run 48, 32, 16, 0, so "1.2" gives 1 << 48 | 2 << 32.
      version |= part << (48 - 16 * parts);
      part = 0;
      ++parts;
    } else
      break;
  }
  if (!text.empty())
    version |= part << (48 - 16 * parts);
  return version;
}

wxString FormatVersion(std::uint64_t version) {
  return wxString::Format(wxT("%d.%d.%d.%d"),
                          static_cast<int>(version >> 48 & 0xFFFF),
                          static_cast<int>(version >> 32 & 0xFFFF),
                          static_cast<int>(version >> 16 & 0xFFFF),
                          static_cast<int>(version & 0xFFFF));
}
