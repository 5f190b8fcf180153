/*
 * Looks up the code shown in a panel field in the ledger's master file and writes the title found
 * to its right. The account format and the kind together choose one TitleSource, which then serves
 * the unformatting, the key and the title, so its values must belong together. The old title is
 * cleared before the early return, so an emptied field does not keep a stale one.
 */
#include "app/gl_titles.h"

#include <cstdio>
#include <string>

#include "app/settings.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "platform/ui/window.h"

namespace {

constexpr short kTitleColumns = 40;

// Where the title of a section is kept in the ledger's master file.
struct TitleSource {
  short record_type;
  const char* key;
  const char* title;
  short section;  // of the account format, taken off the field's text to find the key
};

TitleSource title_source(short kind) {
  if (!xk_prefixed(XK_GL_ACCOUNT)) return {1, "AACCT", "ATITLE", XK_WHOLE};
  if (kind == XK_PREFIX) {
    // The last prefix section with a width decides, so section 3 is tested before section 2; a
    // format with widths in sections 1 and 2 only reads record type 4.
    if (xk_width(XK_GL_ACCOUNT, 3) > 0) return {5, "PCPRFX", "PCDESC", XK_PREFIX_1_3};
    if (xk_width(XK_GL_ACCOUNT, 2) > 0) return {4, "PBPRFX", "PBDESC", XK_PREFIX_1_2};
    return {3, "PAPRFX", "PADESC", 1};
  }
  if (kind == XK_BASE) return {6, "BSBASE", "BSTITLE", XK_BASE};
  return {1, "AACCT", "ATITLE", XK_WHOLE};
}

}  // namespace

void ar_show_account_title(short gl_file, short kind, short panel, short field, short end_column) {
  xw_clr_text(panel, field, kTitleColumns);
  x_value_def value;
  x_clear_value(value);
  xw_get_field(panel, field, &value);
  std::string code = value.alpha;
  if (gl_file <= 0 || code.find_first_not_of(' ') == std::string::npos) return;
  const TitleSource source = title_source(kind);
  xk_unformat_field(XK_GL_ACCOUNT, source.section, &code);
  x_set_alpha(value, code);
  xio_clr_record(gl_file, source.record_type);
  xio_put_field(gl_file, source.record_type, xio_num(gl_file, 2, source.record_type, source.key), &value);
  char text[X_ALPHA_LEN + 1];
  if (xio_rd_record(gl_file, source.record_type, 0, 0) == XIO_OK) {
    xio_get_field(gl_file, source.record_type, xio_num(gl_file, 2, source.record_type, source.title), &value);
    std::snprintf(text, sizeof text, "%s", value.alpha);
  } else {
    std::snprintf(text, sizeof text, "%s", wklRepTermCode("<9I> not found").c_str());
  }
  xw_field_def def{};
  xw_get_field_def(panel, field, &def);
  // A field at column 10, 12 wide, with end_column 60 leaves 60 - 10 - 12 - 1 = 37 columns for the
  // title.
  ar_trim_to_display_width(static_cast<short>(end_column - def.column - def.width - 1), text);
  xw_wr_text(panel, field, text);
}
