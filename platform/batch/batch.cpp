/*
 * Groups a task's entries under a batch record and holds that record's lock while the task works
 * with it. Select routes to an existing batch, the selection window or a newly numbered one, and
 * success on each route passes through SelectExisting, which locks the record and loads its data.
 * The source, the type and the host part's file number must be set before that. Reads share one
 * record buffer per record type, so helpers that move through the file save and restore the
 * caller's position. The free functions at the end take run numbers and sort batch lists after
 * posting.
 */
#include "platform/batch/batch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>
#include <optional>

#include "platform/framework/application.h"
#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/base/memory.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/print/hub.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

constexpr short kTransaction = 1;  // transaction file record types
constexpr short kBatch = 2;
constexpr short kBatchKey = 1;        // BAPPL, BATCH, BSOURCE
constexpr short kTransactionKey = 1;  // TAPPL, TBATCH, TSOURCE, TENTLIN

void log_line(unsigned short task, const std::string& text) { x_log(std::to_string(task), text); }

// Fills the whole buffer with zeros first, so short text leaves no old bytes behind it. Longer
// text is cut to size - 1 bytes to keep a terminator; size must therefore be at least 1.
void copy_text(char* to, size_t size, const std::string& text) {
  std::memset(to, 0, size);
  std::memcpy(to, text.data(), std::min(text.size(), size - 1));
}

// Field access by name on one record type (or header) of a file.
class Fields {
 public:
  Fields(short file, short kind, short number) : file_(file), kind_(kind), number_(number) {}
  short put(const char* name, std::string_view text) const {
    x_value_def v;
    x_clear_value(v);
    x_set_alpha(v, text);
    return put_value(name, v);
  }
  short put(const char* name, double number) const {
    x_value_def v;
    x_clear_value(v);
    v.number = number;
    return put_value(name, v);
  }
  short put(const char* name, const x_date_type& date) const {
    x_value_def v;
    x_clear_value(v);
    v.date = date;
    return put_value(name, v);
  }
  x_value_def get(const char* name) const {
    x_value_def v;
    x_clear_value(v);
    // The field is looked up by name on each call, so callers don't depend on field numbers.
    xio_get_field(file_, record_type(), xio_num(file_, kind_, number_, name), &v);
    return v;
  }

 private:
  // A record type (kind 2) is addressed by its own number. Headers are addressed as record type 0,
  // as CreateBatch does when it reads the last batch number.
  short record_type() const { return kind_ == 2 ? number_ : 0; }
  short put_value(const char* name, const x_value_def& v) const {
    const short field = xio_num(file_, kind_, number_, name);
    // A name the file does not know gives number 0 and is answered here as an error, without
    // calling the put function.
    return field ? xio_put_field(file_, record_type(), field, &v) : XIO_NO_SUCH_FIELD;
  }
  short file_, kind_, number_;
};

// Keeps the caller's buffer and key positions of a record type while the batch reads.
class SavedPosition {
 public:
  // A zero handle means that nothing was saved; the destructor then leaves the buffer alone.
  SavedPosition(short file, short record_type) : file_(file), handle_(xio_save_record(file, record_type)) {}
  // Restoring in the destructor covers early returns too. The handle is given back after the
  // restore, which still needs it.
  ~SavedPosition() {
    if (handle_) {
      xio_restore_record(file_, handle_, 1, 0);
      xio_unsave_record(file_, handle_);
    }
  }
  // A copy would restore and give back the same handle a second time.
  SavedPosition(const SavedPosition&) = delete;
  SavedPosition& operator=(const SavedPosition&) = delete;

 private:
  short file_, handle_;
};

// Puts a batch's key into the batch record buffer and reads the record.
short read_batch(short file, const std::string& application, const std::string& id, short source, short lock) {
  const Fields batch(file, 2, kBatch);
  // Clearing first keeps values of an earlier record out of the key. After a successful read the
  // buffer holds the batch record, and callers go on to get, change, lock or delete it there.
  xio_clr_record(file, kBatch);
  batch.put("BAPPL", application);
  batch.put("BATCH", id);
  batch.put("BSOURCE", source);
  return xio_rd_record(file, kBatch, kBatchKey, lock);
}

// The amounts of the batch's transactions, and how many there are.
std::pair<double, int> batch_transactions(short file, const std::string& application, const std::string& id, short source) {
  SavedPosition keep(file, kTransaction);
  const Fields t(file, 2, kTransaction);
  xio_clr_record(file, kTransaction);
  t.put("TAPPL", application);
  t.put("TBATCH", id);
  t.put("TSOURCE", source);
  // A line number far below zero places the search before the batch's first transaction, so the
  // read for greater or equal lands on that one.
  t.put("TENTLIN", -1e9);
  double total = 0;
  int count = 0;
  for (short status = xio_rd_ge(file, kTransaction, kTransactionKey, 0); status == XIO_OK;
       status = xio_rd_next(file, kTransaction, kTransactionKey, 0)) {
    // Key order keeps a batch's transactions together, so the first one with another application,
    // batch or source ends the run. Without this test the loop would add up the batches that
    // follow.
    if (std::string(t.get("TAPPL").alpha) != application || std::string(t.get("TBATCH").alpha) != id ||
        t.get("TSOURCE").number != source) {
      break;
    }
    total += t.get("TAMT").number;
    ++count;
  }
  return {total, count};
}

// Asks whether to post; 1 yes, 2 no, 4 cancel.
short ask_post(unsigned short task, const char* noun, unsigned short post_task) {
  qvMainApp* app = QVGetApp();
  qvTask* poster = app ? app->FindTask(post_task) : nullptr;
  // The hint about posting later appears only if the application object exists and knows the
  // posting task; otherwise the question stands without it.
  const std::string later = poster ? fmt::format("\n\nIf you click No, you can post them later with {}.", poster->Name()) : "";
  // Where the run's report goes is said before the question.
  const std::string going = xh_destination_note();
  const std::string text =
      fmt::format("{}Do you want to post the {} now?{}", going.empty() ? "" : going + "\n\n", noun ? noun : "entries", later);
  const short answer = xw_wr_message(0, XW_MSG_YES_NO_CANCEL, text.c_str(), 0);
  log_line(task, fmt::format("Post the {} now: answer {}.", noun ? noun : "entries", answer));
  if (answer == XW_ANSWER_YES) return 1;
  if (answer == XW_ANSWER_NO) return 2;
  // Any answer other than yes or no counts as cancel.
  return 4;
}

// A line of the selection list: id is what SelectExisting receives, line is what the user sees,
// and in_use makes the line unselectable.
struct OpenBatch {
  std::string id;
  std::string line;
  bool in_use;
};

// The open batches of an application, source and type in the host file, in key order.
std::vector<OpenBatch> open_batches(short file, const std::string& application, short source, short type) {
  SavedPosition keep(file, kBatch);
  const Fields batch(file, 2, kBatch);
  xio_clr_record(file, kBatch);
  // Only the application is put into the cleared key, so reading starts at its first batch,
  // whatever the source.
  batch.put("BAPPL", application);
  std::vector<OpenBatch> batches;
  for (short status = xio_rd_ge(file, kBatch, kBatchKey, 0); status == XIO_OK;
       status = xio_rd_next(file, kBatch, kBatchKey, 0)) {
    if (std::string(batch.get("BAPPL").alpha) != application) break;
    // The key orders by batch before source, so batches of other sources lie between the wanted
    // ones. They are skipped, and just a change of application ends the loop.
    if (batch.get("BSOURCE").number != source || batch.get("BTYPE").number != type ||
        batch.get("BSTATUS").number != static_cast<double>(ZZ_BATCH_OPEN)) {
      continue;
    }
    const std::string id = batch.get("BATCH").alpha;
    // A batch another user works in is shown, but cannot be chosen.
    const bool in_use = xio_lock_record(file, kBatch) == XIO_LOCKED;
    if (!in_use) xio_unlock_record(file, kBatch);
    batches.push_back({id, fmt::format("{:<10}  {:<10}  {}{}", id, xd_to_iso(batch.get("BDATE").date),
                                       batch.get("BDESC").alpha, in_use ? "  (in use)" : ""),
                       in_use});
  }
  return batches;
}

// Answers 1 to every call and does nothing else; the buttons are handled where xw_rd_panel
// returns, in Choose and ChangeBatchInfo.
short batch_window_proc(short, short, short, short, short, long, long) { return 1; }

// Fields and buttons are numbered separately, so the list and the OK button can both be 1.
enum : short { kListField = 1, kChooseButton = 1, kNewButton = 2, kCancelButton = 3 };

}  // namespace

zzBatch::zzBatch(const char* application, unsigned short task, short /*flag*/)
    : application_(application ? application : ""), task_(task) {
  // The host part goes in first and stays at the front, where the other methods take the
  // transaction file from. Its file number is 0 until the caller sets it through ApplPart, and
  // Select fails while it is 0.
  parts_.push_back(std::make_unique<zzBatchPart>(application_));
}

zzBatch::~zzBatch() { Terminate(); }

void zzBatch::FillBatchStruct(zzBatchInfo* info) const {
  if (!info) return;
  copy_text(info->application, sizeof info->application, application_);
  copy_text(info->batch_id, sizeof info->batch_id, batch_id_);
  copy_text(info->location, sizeof info->location, location_);
  copy_text(info->description, sizeof info->description, description_);
  info->command_id = static_cast<short>(task_);
  // An unset master file leaves the caller's value in place, while the transaction file is written
  // even when it is 0.
  if (master_file_) info->master_file = master_file_;
  info->transaction_file = parts_.front()->FileNumber();
  info->date = date_;
  info->source = source_;
  info->type = type_;
  info->amount = amount_;
  // An application without a part gives file number 0.
  auto part_file = [&](const char* code) {
    const auto it = std::find_if(parts_.begin(), parts_.end(), [&](const auto& p) { return p->Application() == code; });
    return it == parts_.end() ? 0 : (*it)->FileNumber();
  };
  info->gl_file = part_file("GL");
  info->jc_file = part_file("JC");
}

zzBatchPart* zzBatch::ApplPart(const char* application) {
  const std::string code = application ? application : "";
  const auto it = std::find_if(parts_.begin(), parts_.end(), [&](const auto& p) { return p->Application() == code; });
  return it == parts_.end() ? nullptr : it->get();
}

short zzBatch::AddAlienPart(const char* application) {
  // A null or empty code is refused in the same way as a part that exists already.
  if (!application || !*application || ApplPart(application)) return 0;
  parts_.push_back(std::make_unique<zzBatchPart>(application));
  return 1;
}

short zzBatch::RemoveAlienPart(const char* application) {
  const std::string code = application ? application : "";
  // The host part must stay: parts_.front() is used without a check throughout the class.
  if (code == application_) return 0;
  return std::erase_if(parts_, [&](const auto& p) { return p->Application() == code; }) > 0 ? 1 : 0;
}

short zzBatch::Select(short master_file, short header, const char* last_field, short flags) {
  // A batch held from an earlier selection is given up first, since only one lock is tracked by
  // locked_.
  Release();
  master_file_ = master_file;
  if (parts_.front()->FileNumber() == 0) {
    log_line(task_, fmt::format("No batch of {} can be selected: its transaction file is not set.", application_));
    return ZZ_SELECT_FAILED;
  }
  short answer = ZZ_SELECT_FAILED;
  const qvMainApp* app = QVGetApp();
  const qvBackgroundJob* job = xm_running_job();
  // The job's batch is used only if the job belongs to this task and names one. A background run
  // without such a batch falls through to the last branch and gets a new one.
  if (app && app->InBackground() && job && job->task == task_ && !job->batch.empty()) {
    // Replayed macros and background runs never reach the selection window, so they can't stop at
    // it waiting for a user.
    answer = SelectExisting(job->batch.c_str());
  } else if (flags == ZZ_SELECT_OPEN_OR_NEW && app && !app->InBackground() && app->MacroStatus() != QV_MACRO_REPLAY) {
    answer = Choose(master_file, header, last_field);
  } else {
    answer = CreateBatch(master_file, header, last_field);
  }
  // Only a successful choice is noted, so a failed or cancelled selection leaves no batch on
  // record for the task.
  if (answer == ZZ_SELECT_CHOSEN) xm_note_batch(task_, batch_id_);
  return answer;
}

short zzBatch::SelectExisting(const char* batch_id) {
  Release();
  const short file = parts_.front()->FileNumber();
  const std::string id = batch_id ? batch_id : "";
  // The last argument asks for the lock, so reading and claiming the batch are one step, and a
  // batch held by another user comes back as XIO_LOCKED.
  const short status = read_batch(file, application_, id, source_, 1);
  if (status != XIO_OK) {
    log_line(task_, fmt::format("The batch {} of {} cannot be selected: {}.", id, application_,
                                status == XIO_LOCKED      ? std::string("another user works in it")
                                : status == XIO_NO_RECORD ? std::string("it does not exist")
                                                          : xio_io_error(file, status)));
    return ZZ_SELECT_FAILED;
  }
  // The members change only after the read has succeeded. locked_ is what later makes Release act,
  // and TakeRecord needs the record still in the buffer.
  batch_id_ = id;
  locked_ = true;
  TakeRecord();
  return ZZ_SELECT_CHOSEN;
}

short zzBatch::CreateBatch(short master_file, short header, const char* last_field) {
  const short file = parts_.front()->FileNumber();
  // Field numbers start above 0, so 0 means that the header lacks the field; this is found out
  // before a transaction is opened.
  const short last = xio_num(master_file, 1, header, last_field ? last_field : "");
  if (last == 0) {
    log_line(task_, fmt::format("No batch can be numbered: header {} of the master file has no field {}.", header,
                                last_field ? last_field : ""));
    return ZZ_SELECT_FAILED;
  }
  // A level of the one transaction scope: inside a caller's transaction the new batch is part of
  // it, and goes when the caller's work is taken back.
  std::optional<db::Scope> writes;
  try {
    writes.emplace(db::Company::database());
  } catch (const db::Error&) {
    return ZZ_SELECT_FAILED;
  }
  // The header is read with its lock, so two users creating batches at once don't start from the
  // same last number.
  short status = xio_rd_header(master_file, header, 1);
  x_value_def number;
  x_clear_value(number);
  if (status == XIO_OK) status = xio_get_field(master_file, 0, last, &number);
  std::string id;
  x_date_type today;
  xd_get_date(&today);
  // A batch number already taken (a header restored from an older copy) is skipped.
  for (int attempt = 0; status == XIO_OK && attempt < 1000; ++attempt) {
    // With 41 in the header, 42 is tried first. If 42 exists, the write answers XIO_DUPLICATE and
    // the next pass tries 43.
    number.number = std::floor(number.number) + 1;
    id = fmt::format("{}", static_cast<long>(number.number));
    const Fields batch(file, 2, kBatch);
    // Each attempt builds the record anew, so nothing of the refused one is carried over.
    xio_init_record(file, kBatch);
    batch.put("BAPPL", application_);
    batch.put("BATCH", id);
    batch.put("BSOURCE", source_);
    batch.put("BTYPE", type_);
    batch.put("BSTATUS", ZZ_BATCH_OPEN);
    batch.put("BDATE", today);
    status = xio_wr_record(file, kBatch);
    if (status != XIO_DUPLICATE) break;
    status = XIO_OK;
    // An empty id marks a refused number. If all 1000 attempts are refused it is still empty after
    // the loop, and that is turned back into XIO_DUPLICATE below.
    id.clear();
  }
  if (status == XIO_OK && id.empty()) status = XIO_DUPLICATE;
  // The header receives the number actually used, so numbers skipped as taken are not tried again
  // next time.
  if (status == XIO_OK) status = xio_put_field(master_file, 0, last, &number);
  if (status == XIO_OK) status = xio_wr_header(master_file, header);
  if (status == XIO_OK) {
    try {
      writes->commit();
    } catch (const db::Error& error) {
      // A failed commit becomes an ordinary status, so it takes the same cleanup path as a failed
      // read or write.
      status = xio_status_of(error);
    }
  }
  if (status != XIO_OK) {
    // The scope ends uncommitted before the header is freed, so neither the batch record nor the
    // raised number is kept.
    writes.reset();
    xio_free_header(master_file, header);
    log_line(task_, fmt::format("No new batch of {} can be made: {}.", application_, xio_io_error(file, status)));
    return ZZ_SELECT_FAILED;
  }
  log_line(task_, fmt::format("New batch {} of {} (source {}, type {}).", id, application_, source_, type_));
  // The new batch is selected like an existing one, which locks its record and loads the date just
  // written.
  return SelectExisting(id.c_str());
}

short zzBatch::Choose(short master_file, short header, const char* last_field) {
  const short file = parts_.front()->FileNumber();
  const std::vector<OpenBatch> batches = open_batches(file, application_, source_, type_);
  // With no open batch there is nothing to choose, so the window is skipped.
  if (batches.empty()) return CreateBatch(master_file, header, last_field);

  const short window = xw_open_window(static_cast<short>(task_), "Select Batch", 60, 14, batch_window_proc, nullptr);
  xw_field_def list{};
  list.number = kListField;
  list.type = XW_LIST;
  list.row = 2;
  list.column = 2;
  list.width = 56;
  list.height = 10;
  std::snprintf(list.name, sizeof list.name, "BATCHES");
  std::snprintf(list.label, sizeof list.label, "Open batches");
  xw_define_field(window, &list);
  // Lines go in the order of the vector, because the number of the chosen line is used as an index
  // into it.
  for (const auto& b : batches) {
    xw_list_item item{};
    std::snprintf(item.text, sizeof item.text, "%s", b.line.c_str());
    item.disabled = b.in_use ? 1 : 0;
    xw_ins_list(window, kListField, 0, &item);
  }
  xw_draw_button(window, kChooseButton, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(window, kNewButton, "~New", 0, 0, 0);
  xw_draw_button(window, kCancelButton, "Cancel", 0, 0, 0);
  xw_set_active_field(window, kListField);

  short answer = ZZ_SELECT_CANCELLED;
  for (bool open = true; open;) {
    short key = 0;
    if (xw_rd_panel(window, &key) != XW_READ_BUTTON || key == kCancelButton) break;
    if (key == kNewButton) {
      answer = CreateBatch(master_file, header, last_field);
      // The window closes only when the new batch was made and selected; after a failure the user
      // can still pick an open one.
      open = answer != ZZ_SELECT_CHOSEN;
      continue;
    }
    x_value_def line;
    x_clear_value(line);
    xw_get_field(window, kListField, &line);
    const auto chosen = static_cast<size_t>(line.number);
    if (chosen < 1 || chosen > batches.size()) {
      xw_wr_message(window, XW_MSG_WARNING, "Choose a batch, or New for a new one.", 0);
    } else if ((answer = SelectExisting(batches[chosen - 1].id.c_str())) == ZZ_SELECT_CHOSEN) {
      open = false;
    } else {
      xw_wr_message(window, XW_MSG_WARNING, "Another user works in this batch.  Choose another one.", 0);
    }
  }
  xw_cls_window(window);
  return answer;
}

void zzBatch::TakeRecord() {
  const Fields batch(parts_.front()->FileNumber(), 2, kBatch);
  // Relies on the batch record being in the buffer, so it is called straight after a successful
  // read_batch. Source and type are not taken over; they stay as the caller set them.
  date_ = batch.get("BDATE").date;
  description_ = batch.get("BDESC").alpha;
  location_ = batch.get("BDPLOC").alpha;
  amount_ = batch.get("BAMT").number;
}

short zzBatch::LoadInfo() {
  if (batch_id_.empty()) return XIO_NO_RECORD;
  const short file = parts_.front()->FileNumber();
  // The caller's buffer comes back on return, so the loaded values are found in the members and
  // not in the record buffer.
  SavedPosition keep(file, kBatch);
  // Read without asking for the lock, so it refreshes the batch whether or not this task holds it.
  // On failure the members keep their former values.
  const short status = read_batch(file, application_, batch_id_, source_, 0);
  if (status == XIO_OK) TakeRecord();
  return status;
}

short zzBatch::ChangeBatchInfo() {
  // Loading first makes the window show what is stored now, not what was read at selection.
  if (batch_id_.empty() || LoadInfo() != XIO_OK) return 0;
  enum : short { kDate = 1, kDescription = 2, kOk = 1, kCancel = 2 };
  const std::string title = fmt::format("Batch {}", batch_id_);
  const short window = xw_open_window(static_cast<short>(task_), title.c_str(), 50, 5, batch_window_proc, nullptr);
  auto define = [&](short number, short type, short row, short width, short length, const char* name, const char* label) {
    xw_field_def def{};
    def.number = number;
    def.type = type;
    def.row = row;
    def.column = 16;
    def.width = width;
    def.length = length;
    def.label_row = row;
    def.label_column = 2;
    std::snprintf(def.name, sizeof def.name, "%s", name);
    std::snprintf(def.label, sizeof def.label, "%s", label);
    xw_define_field(window, &def);
  };
  define(kDate, XW_DATE, 2, 10, 10, "BDATE", "Batch date");
  define(kDescription, XW_ALPHA, 3, 30, 30, "BDESC", "Description");
  x_value_def value;
  x_clear_value(value);
  value.date = date_;
  xw_put_field(window, kDate, &value);
  x_clear_value(value);
  x_set_alpha(value, description_);
  xw_put_field(window, kDescription, &value);
  xw_wr_panel(window);
  xw_draw_button(window, kOk, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(window, kCancel, "Cancel", 0, 0, 0);
  xw_set_active_field(window, kDate);
  short key = 0;
  const bool accepted = xw_rd_panel(window, &key) == XW_READ_BUTTON && key == kOk;
  x_value_def date, description;
  x_clear_value(date);
  x_clear_value(description);
  // The entries are fetched while the window still exists, even on cancel, where they are then
  // dropped.
  xw_get_field(window, kDate, &date);
  xw_get_field(window, kDescription, &description);
  xw_cls_window(window);
  if (!accepted) return 0;

  const short file = parts_.front()->FileNumber();
  SavedPosition keep(file, kBatch);
  const Fields batch(file, 2, kBatch);
  // LoadInfo restored the caller's buffer, so the record must be read again before fields are put
  // into it. This also keeps the other fields, such as the amount, as they stand after the time
  // the window was open.
  short status = read_batch(file, application_, batch_id_, source_, 0);
  if (status == XIO_OK) status = batch.put("BDATE", date.date);
  if (status == XIO_OK) status = batch.put("BDESC", description.alpha);
  if (status == XIO_OK) status = xio_rep_record(file, kBatch);
  if (status == XIO_OK) status = xio_lock_record(file, kBatch);  // the rewrite released the selection
  if (status != XIO_OK) {
    const std::string text = fmt::format("Batch {} cannot be changed: {}", batch_id_, xio_io_error(file, status));
    xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
    return 0;
  }
  // The members follow only once the record is rewritten and locked again.
  date_ = date.date;
  description_ = description.alpha;
  return 1;
}

bool zzBatch::HasEntries() const {
  if (batch_id_.empty()) return false;
  // Counts by reading through the whole batch, so the cost grows with its number of transactions.
  return batch_transactions(parts_.front()->FileNumber(), application_, batch_id_, source_).second > 0;
}

short zzBatch::HostInBalance(short message_type) {
  // A missing batch, an unreadable record and an amount of 0 all pass without a question.
  if (batch_id_.empty() || LoadInfo() != XIO_OK || amount_ == 0) return 1;
  const double total = batch_transactions(parts_.front()->FileNumber(), application_, batch_id_, source_).first;
  // Amounts are whole cents, which a double holds exactly at ordinary sizes, so plain equality
  // works. Entries of 12500 against an amount of 12000 differ and are shown as 125.00 and 120.00.
  if (total == amount_) return 1;
  const std::string text = fmt::format(
      "Batch {} is out of balance: its entries total {:.2f}, the batch amount is {:.2f}.\n\nDo you want to go on?",
      batch_id_, total / 100, amount_ / 100);
  return xw_wr_message(0, message_type, text.c_str(), 0) == XW_ANSWER_YES ? 2 : 0;
}

short zzBatch::AskPost(unsigned short task, const char* noun, unsigned short post_task) {
  return ask_post(task, noun, post_task);
}

void zzBatch::Release() {
  // Does nothing unless a batch is held, so Select, Terminate and the destructor can call it
  // freely. Clearing locked_ first also means that a second call won't touch a record that is
  // already gone.
  if (!locked_) return;
  locked_ = false;
  const short file = parts_.front()->FileNumber();
  SavedPosition keep(file, kBatch);
  if (read_batch(file, application_, batch_id_, source_, 0) != XIO_OK) return;  // posted meanwhile
  // HasEntries moves only the transaction position, so the batch record read above is still the
  // current one when it is deleted or unlocked here. It also needs batch_id_, which stays set
  // after the release.
  if (!old_release_ && !HasEntries()) {
    xio_del_record(file, kBatch);
    log_line(task_, fmt::format("Empty batch {} of {} removed.", batch_id_, application_));
  } else {
    xio_unlock_record(file, kBatch);
  }
}

void zzBatch::Terminate() {
  Release();
  // The host part remains because other methods use it without a check, so the object can select a
  // batch again after this call.
  parts_.resize(1);
}

short zu_ask_update(unsigned short task, const zzBatchInfo* /*info*/, const char* noun, unsigned short post_task,
                    short /*flags*/) {
  return ask_post(task, noun, post_task);
}

double zc_increment_lastrun(unsigned short task, short transaction_file, short increment) {
  const short field = xio_num(transaction_file, 1, 1, "LASTRUN");
  short status = XIO_NO_SUCH_FIELD;
  // Another user may take a run number at the same moment.
  if (field) status = xio_rd_header_waiting(transaction_file, 1);
  x_value_def run;
  x_clear_value(run);
  if (status == XIO_OK) status = xio_get_field(transaction_file, 0, field, &run);
  if (status == XIO_OK) {
    // A fraction in the stored number is dropped first: 57 with an increment of 1 gives 58, which
    // is both stored and answered.
    run.number = std::floor(run.number) + increment;
    status = xio_put_field(transaction_file, 0, field, &run);
  }
  if (status == XIO_OK) status = xio_wr_header(transaction_file, 1);
  if (status != XIO_OK) {
    // The header is freed on failure, so other users waiting for a run number can go on.
    xio_free_header(transaction_file, 1);
    log_line(task, fmt::format("No run number can be taken: {}.", xio_io_error(transaction_file, status)));
    return 0;
  }
  return run.number;
}

short zb_edit_batch_list(short transaction_file, zzBatchListEntry** list, zzBatchListEntry** left) {
  // The lengths are bounded by the array size, so an application or batch id that fills its array
  // without a terminator is read correctly.
  const auto text = [](const char* chars, size_t size) { return std::string(chars, strnlen(chars, size)); };
  while (*left) left = &(*left)->next;
  short moved = 0;
  // entry points to the link that leads to the current node, so a node can be taken out without
  // special treatment of the list's head. With A, B and C in the list and only B's record gone, B
  // stays, A and C move to the end of left, and the answer is 2.
  for (zzBatchListEntry** entry = list; *entry;) {
    zzBatchListEntry& batch = **entry;
    // Only XIO_NO_RECORD counts as posted. Any other status, a read error included, moves the
    // batch to left, so an unclear case is not updated.
    if (read_batch(transaction_file, text(batch.application, sizeof batch.application),
                   text(batch.batch_id, sizeof batch.batch_id), batch.source, 0) == XIO_NO_RECORD) {
      entry = &batch.next;
      continue;
    }
    *entry = batch.next;
    // The old link is cut before the node is appended; otherwise left would run on into the rest
    // of list.
    batch.next = nullptr;
    *left = &batch;
    // Advancing the tail keeps the moved batches in their order and saves searching for the end
    // again.
    left = &batch.next;
    ++moved;
  }
  return moved;
}

void zb_free_batch_list(zzBatchListEntry** list) {
  for (zzBatchListEntry* entry = *list; entry;) {
    // The next pointer is read before the entry is freed, as it lies inside the freed memory.
    zzBatchListEntry* next = entry->next;
    x_free(entry);
    entry = next;
  }
  *list = nullptr;
}
