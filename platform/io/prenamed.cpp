// Prenamed files: a data file named by a file-control code, found in the folder the control
// file gives for the code.
#include <cctype>
#include <filesystem>

#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/io/engine.h"
#include "platform/io/qvio.h"

using namespace xio;
using namespace xio::detail;

namespace {

// The cast to unsigned char is needed because toupper is undefined for the negative values a plain
// char can hold.
std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A code is 1 to 8 letters or digits, in either case, as the callers put it in capitals for the
// lookup.
bool valid_code(std::string_view code) {
  if (code.empty() || code.size() > 8) return false;
  for (char c : code)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// The name has to be one plain entry of the code's folder: 1 to 64 bytes, without either slash,
// and not one of the two dot names, which would lead to the folder itself or its parent.
bool valid_disk_name(std::string_view name) {
  return !name.empty() && name.size() <= 64 && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

// Variants 0 and 1 are the same entry, so a caller without variants can pass 0.
int variant_of(short variant) { return variant == 0 ? 1 : variant; }

}  // namespace

// Checks every argument before it stores, so a refused definition leaves the table as it was.
short xio_define_prenamed(std::string_view code, short variant, std::string_view disk_name, std::string_view kind) {
  if (!valid_code(code) || variant < 0 || !valid_disk_name(disk_name) || !Dictionary::valid_kind(kind))
    return XIO_BAD_VALUE;
  // Defining the same code and variant again replaces the entry: "abc" with 0 and "ABC" with 1
  // both land on {"ABC", 1}.
  settings().prenamed[{upper(code), variant_of(variant)}] = Prenamed{std::string(disk_name), std::string(kind)};
  return XIO_OK;
}

// Fills def with the path and kind found for the code but opens nothing; xio_open_prenamed_file
// does that with the same def.
short xio_open_prenamed_def(xio_open_def* def, std::string_view code, short variant, short mode) {
  if (!def) return XIO_BAD_VALUE;
  // The key has to be built just as xio_define_prenamed builds it, or defined files would not be
  // found. A malformed code needs no check here, since none can be in the table.
  const auto it = settings().prenamed.find({upper(code), variant_of(variant)});
  if (it == settings().prenamed.end()) return XIO_NOT_FOUND;
  std::string folder;
  if (!xc_file_control_folder(it->first.first, &folder)) return XIO_NO_DRIVE;
  if (!db::Company::is_open()) return XIO_NO_DRIVE;
  // The control file gives folders relative to the company folder.
  const std::string path = (db::Company::folder() / folder / it->second.disk_name).lexically_normal().string();
  return xio_init_open_def(def, path, mode, 0, it->second.kind);
}

// Expects a def already filled by xio_open_prenamed_def; only the create flag is set here.
short xio_open_prenamed_file(xio_open_def* def, bool create) {
  if (!def) return XIO_BAD_VALUE;
  def->create = create ? 1 : 0;
  return xio_open_file(def);
}

// Answers false also when the path cannot be worked out, as for an undefined code or with no
// company open.
bool xio_file_exists(std::string_view code, short variant) {
  xio_open_def def;
  return xio_open_prenamed_def(&def, code, variant, XIO_READ_ONLY) == XIO_OK && xio_data_file_exists(def.path);
}

bool qvioFileSpec::Exists() const { return xio_file_exists(code_, variant_); }

// Runs the two steps in order, each only if the one before succeeded; *file is written only once
// the file is open, so after a failure it keeps its old value.
short qvioFileSpec::Open(short* file, bool create) const {
  xio_open_def def;
  short status = xio_open_prenamed_def(&def, code_, variant_, mode_);
  if (status == XIO_OK) status = xio_open_prenamed_file(&def, create);
  if (status == XIO_OK && file) *file = def.file;
  return status;
}
