// The template-format task (7950): prints how an import file of invoices must be laid out, from the
// template the import reads, through the processing hub. The import window's "P~rint Template..."
// starts it with the import window hidden until the printout is done.
#pragma once

#include "app/task.h"

// Its catalogue row: named by the class itself ("Import Template"), without descriptions.
inline constexpr arTaskInfo AR_IMPORT_FORMAT_TASK{AR_ID_IMPORT_FORMAT, 0, 0, 0, 0};

// The import window's "P~rint Template...": starts the registered template-format task, or one made
// for this printout and deleted after it, with `import_window` hidden meanwhile.
void ar_print_import_template(short import_window);
