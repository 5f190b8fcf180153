#include "platform/import/hub.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/app/options.h"
#include "platform/app/progress.h"

namespace fs = std::filesystem;

namespace {

// Each field at its place, one after the other, as the field lists give them.
class Packer {
 public:
  explicit Packer(unsigned char* bytes) : at_(bytes) {}
  void Text(const char* text, size_t size) {
    std::memset(at_, 0, size);
    std::memcpy(at_, text, strnlen(text, size - 1));
    at_ += size;
  }
  void Number(int16_t value) {
    const auto u = static_cast<uint16_t>(value);
    *at_++ = static_cast<unsigned char>(u & 0xff);
    *at_++ = static_cast<unsigned char>(u >> 8);
  }

 private:
  unsigned char* at_;
};

class Unpacker {
 public:
  explicit Unpacker(const unsigned char* bytes) : at_(bytes) {}
  void Text(char* text, size_t size) {
    if (std::memchr(at_, 0, size) == nullptr) ok_ = false;
    std::memcpy(text, at_, size);
    text[size - 1] = '\0';
    at_ += size;
  }
  void Number(int16_t* value) {
    *value = static_cast<int16_t>(static_cast<uint16_t>(at_[0] | (at_[1] << 8)));
    at_ += 2;
  }
  bool Ok() const { return ok_; }

 private:
  const unsigned char* at_;
  bool ok_ = true;
};

}  // namespace

void wkl_imp_pack_options(const wkl_imp_options_block& block, unsigned char* bytes) {
  Packer out(bytes);
  const wkl_imp_options_def& o = block.options;
#define WKL_IMP_PACK_TEXT(name, size) out.Text(o.name, size);
#define WKL_IMP_PACK_NUMBER(name) out.Number(o.name);
  WKL_IMP_OPTIONS_FIELDS(WKL_IMP_PACK_TEXT, WKL_IMP_PACK_NUMBER)
#undef WKL_IMP_PACK_NUMBER
#define WKL_IMP_PACK_NUMBER(name) out.Number(block.name);
  WKL_IMP_MARK_FIELDS(WKL_IMP_PACK_NUMBER)
#undef WKL_IMP_PACK_TEXT
#undef WKL_IMP_PACK_NUMBER
}

bool wkl_imp_unpack_options(const unsigned char* bytes, wkl_imp_options_block* block) {
  Unpacker in(bytes);
  wkl_imp_options_block read{};
  wkl_imp_options_def& o = read.options;
#define WKL_IMP_UNPACK_TEXT(name, size) in.Text(o.name, size);
#define WKL_IMP_UNPACK_NUMBER(name) in.Number(&o.name);
  WKL_IMP_OPTIONS_FIELDS(WKL_IMP_UNPACK_TEXT, WKL_IMP_UNPACK_NUMBER)
#undef WKL_IMP_UNPACK_NUMBER
#define WKL_IMP_UNPACK_NUMBER(name) in.Number(&read.name);
  WKL_IMP_MARK_FIELDS(WKL_IMP_UNPACK_NUMBER)
#undef WKL_IMP_UNPACK_TEXT
#undef WKL_IMP_UNPACK_NUMBER
  if (!in.Ok()) return false;
  *block = read;
  return true;
}

short wkl_imp_put_options(unsigned short task, short number, const wkl_imp_options_block& block) {
  unsigned char bytes[WKL_IMP_BLOCK_BYTES];
  wkl_imp_pack_options(block, bytes);
  return xm_put_options(task, number, static_cast<short>(sizeof bytes), 0, bytes);
}

short wkl_imp_get_options(unsigned short task, short number, wkl_imp_options_block* block) {
  unsigned char bytes[WKL_IMP_BLOCK_BYTES];
  const short status = xm_get_options(task, number, static_cast<short>(sizeof bytes), bytes);
  if (status != XM_OK) return status;
  return wkl_imp_unpack_options(bytes, block) ? short{XM_OK} : short{XM_WRONG_SIZE};
}

short wkl_imp_check_files(const wkl_imp_options_def& options, std::string* why) {
  (void)options;
  why->clear();
  return WKL_IMP_FILES_OK;
}

bool wkl_imp_progress(wkl_imp_run_def* run, short percent) {
  (void)run;
  (void)percent;
  return true;
}

short wkl_imp_process_hub(wkl_imp_hub_setup_def* setup) {
  if (setup->clean_up) setup->clean_up(setup->data, XH_CANCELLED);
  return XH_CANCELLED;
}
