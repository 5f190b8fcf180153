// The suite's control file: the company-wide settings every module reads. It lives in the
// company database (tables control_*), and a new company gets its defaults the first time the
// control file is used.
//
// Reads work whenever a company is open. Changes need the control file open for update; they
// are held in memory (and seen by the reads of this process at once) until xc_wr_control_file
// writes them in one transaction; closing or re-reading drops changes not written.
//
// Opening also loads the company's custom descriptions, field formats and the words of its
// custom lists into the text layer's tables (platform/text: terms.h, format.h, custom_lists.h),
// where every text, code display and list field takes them from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/custom_lists.h"
#include "platform/text/format.h"

// --- opening -------------------------------------------------------------------------------

// mode 0 opens to read (a probe), 1 for update. Answers the control file's handle (1), or -1
// when no company is open or its control file cannot be read (a newer version, a damaged
// database). Opens nest: the file stays open, and open for update, until the last close.
short xc_open_control_file(short mode);
void xc_cls_control_file();
// Re-reads the stored control file, dropping changes not written. 1 done, 0 not open.
short xc_rd_control_file();
// Writes the changes in one transaction. 1 written (or nothing to write), 0 when the control
// file is not open for update or the database refused (the changes stay pending).
short xc_wr_control_file();

// Statuses of the reads and changes below.
enum : short {
  XC_OK = 0,
  XC_NOT_FOUND = 1,   // no such definition, or no company open
  XC_NOT_OPEN = 2,    // a change while the control file is not open for update
  XC_BAD_VALUE = 3,   // a code, folder or value that is not valid; nothing changed
};

// --- control definition --------------------------------------------------------------------

enum : short { XC_ACCRUAL = 1, XC_CASH = 2, XC_BOTH = 3 };

struct xc_control_def {
  short accounting_method;  // 1 accrual only, 2 cash only, any other value both
};
short xc_get_control_def(xc_control_def* def);
// accounting_method 1, 2 or 3.
short xc_put_control_def(const xc_control_def* def);

// --- the company's name: what the window title and the reports' pages show ------------

inline constexpr size_t XC_COMPANY_NAME_LEN = 60;
// The name given to the company, or its folder's name while none is given; "" with no company open.
std::string xc_company_name();
// Gives the company a name (empty: none, the folder's name shows); XC_BAD_VALUE for a name
// longer than XC_COMPANY_NAME_LEN or holding control characters.
short xc_put_company_name(std::string_view name);

// --- file-control definitions: which folder holds a data file of a file-control code ------

struct xc_file_control_def {
  char code[4];      // in: "ARM", "ARV" ... (any case)
  char folder[256];  // out: absolute folder ending in "/", so that "%sMASTER.ARM" names the file
  short flag;        // out: set when the files of the code are marked (for example being moved)
};
short xc_get_file_control_def(xc_file_control_def* def);
// The folder of a file-control code relative to the company folder ("" is the company folder);
// false when the code is not defined.
bool xc_file_control_folder(std::string_view code, std::string* folder);
// Defines a code. The folder must be relative, below the company folder (no "..", no root).
short xc_put_file_control_def(std::string_view code, std::string_view folder, short flag);

// --- interfaces between modules ------------------------------------------------------------

// A plain record, laid out as the modules read it: the word at byte offset 10 is read directly.
struct xc_interface_def {
  char from[4];          // offset 0: the sending module, "AR"; "" is this program's module
  char to[4];            // offset 4: the receiving module, "GL", "JC", "CN" ...
  short active;          // offset 8: 1 when the interface is on
  short detail;          // offset 10: 1 summary entries, 2 entries that carry their batch keys
  short create_entries;  // offset 12: 1 when the sender creates entries in the receiver
};
static_assert(offsetof(xc_interface_def, detail) == 10);

// Fills the definition of the pair named in from and to.
short xc_get_interface_def(xc_interface_def* def);
short xc_put_interface_def(const xc_interface_def* def);
// Switch the interface of the pair named in from and to; activating an undefined pair defines
// it with detail 1 and create_entries 1.
short xc_activate_interface(const xc_interface_def* def);
short xc_deactivate_interface(const xc_interface_def* def);

// 1 when the interface from one module to another is defined and active. An empty from is
// this program's module ("AR").
short zc_interface_active(std::string_view from, std::string_view to);
// 1 when the interface is active and its sender creates entries in the receiver.
short zc_create_entries(std::string_view from, std::string_view to);

// --- installed modules ---------------------------------------------------------------------

// 1 when the module of the code ("GL", "BL", "SM" ...) is installed for the company.
short xa_appl_installed(std::string_view code);
short xc_put_appl_installed(std::string_view code, short installed);

// --- custom descriptions and field formats (also set into the text layer at once) ---------

// The company's words for a term; an empty singular returns the term to its default word.
short xc_put_custom_description(short term, std::string_view singular, std::string_view plural);
short xc_put_format(const xk_format_def& def);
// The company's words for the entries of a custom list (xk_set_custom_list: entries not given
// keep their default words; an empty container drops the company's words); XC_BAD_VALUE, and
// nothing changed, for what xk_set_custom_list refuses.
short xc_put_custom_list(short list, const cListContainer& entries);
