/*
 * Finds a setting's field number by name, reads the settings header and takes the value from its
 * buffer.
 */
#include "suite/arcommon/settings.h"

#include "platform/io/io.h"

namespace arc {

bool read_setting(short master_file, std::string_view name, x_value_def* value) {
  const short field = xio_num(master_file, 1, kSettingsHeader, name);
  // The number is checked first, so an unknown name costs no header read.
  if (field == 0 || xio_rd_header(master_file, kSettingsHeader, 0) != XIO_OK) return false;
  return xio_get_field(master_file, 0, field, value) == XIO_OK;
}

double setting_number(short master_file, std::string_view name, double fallback) {
  x_value_def value;
  return read_setting(master_file, name, &value) ? value.number : fallback;
}

}  // namespace arc
