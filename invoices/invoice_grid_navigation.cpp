// The invoice grid over the batch's rows: reading the first, last, next and previous invoice
// with its activity, the pending new row kept while the user looks at other rows, the first
// filling and the entries test, and the hand-over of a row to the distribution grid and back.
#include <cstring>
#include <string>
#include <utility>

#include "app/activity.h"
#include "invoices/invoice_grid.h"
#include "platform/batch/batch.h"
#include "platform/io/io.h"
#include "platform/print/print_file.h"
#include "platform/ui/window.h"

namespace {

short TransactionField(short file, const char* name) { return xio_num(file, 2, 1, name); }

}  // namespace

// --- the row key and the row's activity ----------------------------------------------------

void InvoiceGrid::SetTransactionKey(double entry_line) {
  const short file = entry_->transaction_file;
  // The key is built field by field in the record buffer, so clearing first keeps values of the
  // former record out of it. Whatever the buffer held is gone afterwards: read what you still need
  // before calling this.
  xio_clr_record(file, 1);
  x_value_def application{}, batch{}, source{}, line{};
  x_set_alpha(application, entry_->batch_info->application);
  x_set_alpha(batch, entry_->batch->BatchID());
  source.number = entry_->batch_info->source;
  line.number = entry_line > IG_LAST_ENTRY_LINE ? IG_LAST_ENTRY_LINE : entry_line;
  xio_put_field(file, 1, TransactionField(file, "TAPPL"), &application);
  xio_put_field(file, 1, TransactionField(file, "TBATCH"), &batch);
  xio_put_field(file, 1, TransactionField(file, "TSOURCE"), &source);
  xio_put_field(file, 1, TransactionField(file, "TENTLIN"), &line);
}

double InvoiceGrid::RecordEntryLine() const {
  x_value_def line{};
  xio_get_field(entry_->transaction_file, 1, TransactionField(entry_->transaction_file, "TENTLIN"), &line);
  return line.number;
}

// Needs the row's transaction record in the buffer: five of its fields are copied into the
// matching key fields of the activity record, which is then read by that key. The caller gets the
// read's status.
short InvoiceGrid::ReadActivityRecord() {
  const short transaction = entry_->transaction_file, activity = entry_->activity_file;
  const std::pair<const char*, const char*> kKey[] = {
      {"TCUST", "ACUST"}, {"TSTATYP", "ASTYPE"}, {"TACTDAT", "ADATE"}, {"TSTASEQ", "ASSEQ"}, {"TACTSEQ", "ASEQ"}};
  xio_clr_record(activity, 2);
  for (const auto& [from, to] : kKey) {
    x_value_def value{};
    xio_get_field(transaction, 1, TransactionField(transaction, from), &value);
    xio_put_field(activity, 2, xio_num(activity, 2, 2, to), &value);
  }
  return xio_rd_record(activity, 2, 0, 0);
}

// The library reads the lines through the transaction file: its position is kept.
short InvoiceGrid::ReadActivity() {
  const short transaction = entry_->transaction_file;
  const short handle = xio_save_record(transaction, 1);
  const short status = AR_READ_ACTIVITY_INFORMATION(entry_);
  if (handle > 0) {
    xio_restore_record(transaction, handle);
    xio_unsave_record(transaction, handle);
  }
  // The status is that of the activity read; restoring the transaction position does not change
  // it.
  return status;
}

short InvoiceGrid::LoadRowActivity() {
  // The former row's node goes before the reads, so a failed read cannot leave another row's
  // activity as the current one.
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
  short status = ReadActivityRecord();
  if (status == XIO_OK) status = ReadActivity();
  return status;
}

short InvoiceGrid::PositionOnStoredRow() {
  // The key comes from current_entry_line_, not from the buffer, so this also works after other
  // reads have moved the transaction file. The activity key is taken from the transaction record,
  // hence the order of the two reads.
  SetTransactionKey(current_entry_line_);
  short status = xio_rd_record(entry_->transaction_file, 1, 1, 0);
  if (status == XIO_OK) status = ReadActivityRecord();
  return status;
}

// --- reading the batch's rows --------------------------------------------------------------

short InvoiceGrid::ReadFirst() {
  SetTransactionKey(0);
  if (xio_rd_gt(entry_->transaction_file, 1, 1, 0) != XIO_OK || !RecordBelongsToGrid()) return 0;
  current_entry_line_ = RecordEntryLine();
  LoadRowActivity();
  return 1;
}

short InvoiceGrid::ReadLast() {
  const short file = entry_->transaction_file;
  SetTransactionKey(IG_LAST_ENTRY_LINE);
  // The status is ignored on purpose: this read just sets a position behind the batch, on a
  // following record or at the end of the file, and the step back gives the last row. With rows 1,
  // 2 and 5 the step back gives 5.
  xio_rd_gt(file, 1, 1, 0);
  if (xio_rd_previous(file, 1, 1, 0) != XIO_OK || !RecordBelongsToGrid()) return 0;
  current_entry_line_ = RecordEntryLine();
  LoadRowActivity();
  return 1;
}

// Looks for the first row at or after the wanted line, so gaps in the numbering are skipped: with
// rows 1, 2 and 5, going on from 2 wants 3 and finds 5. On the entry line the wanted line is
// next_entry_line itself. When nothing is found, current_entry_line_ stays as it was.
short InvoiceGrid::ReadNext() {
  // No row lies beyond the last entry line a key holds.
  const double wanted = (cb_->new_line ? entry_->next_entry_line - 1 : current_entry_line_) + 1;
  SetTransactionKey(wanted);
  // The limit is tested before the read because SetTransactionKey cuts 10000 to 9999, and the read
  // would then find row 9999 again and never reach the end.
  const bool found = wanted <= IG_LAST_ENTRY_LINE && xio_rd_ge(entry_->transaction_file, 1, 1, 0) == XIO_OK &&
                     RecordBelongsToGrid();
  if (found) {
    current_entry_line_ = RecordEntryLine();
    // On the entry line the current activity is the pending new row's node, and LoadRowActivity
    // would free it.
    if (!cb_->new_line) LoadRowActivity();
  } else if (!cb_->new_line) {
    // Past the last row: the entry line comes, with a node of its own.
    AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
  }
  // Sent after the next row's activity has been loaded or the old one freed, so a receiver sees
  // the new state of entry_->current, not the row just left.
  if (cb_->leaving_line && !cb_->new_line) NotifyRowDone();
  return found;
}

short InvoiceGrid::ReadPrevious() {
  const double start = cb_->new_line ? entry_->next_entry_line : current_entry_line_;
  // The last record before the start: one step back from the first at or after it (or from
  // the end of the file).
  const short file = entry_->transaction_file;
  SetTransactionKey(start);
  // The status is not tested: from the entry line this normally runs past the last row, and the
  // step back works from there. With rows 1, 2 and 5, starting at 6 gives 5 and starting at 5
  // gives 2.
  xio_rd_ge(file, 1, 1, 0);
  // A start of 0 means the grid already stands before the first row. The last test refuses a
  // record that does not lie before the start.
  const bool found = start > 0 && xio_rd_previous(file, 1, 1, 0) == XIO_OK && RecordBelongsToGrid() &&
                     RecordEntryLine() < start;
  if (!found) {
    // Before the first row: a step forward gives the first row again.
    if (!cb_->new_line) {
      AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
      current_entry_line_ = 0;
    }
    return 0;
  }
  // Must come before LoadRowActivity, which frees the current node: KeepLineCopy moves the pending
  // row's node out of its reach. It is done once a previous row is found, so a failed step leaves
  // the new row untouched.
  if (cb_->new_line) KeepLineCopy();
  current_entry_line_ = RecordEntryLine();
  LoadRowActivity();
  if (cb_->leaving_line) NotifyRowDone();
  return 1;
}

void InvoiceGrid::RowRestored() {
  // Expects the restored row's transaction record in the buffer; both the entry line and the
  // activity key are taken from it.
  current_entry_line_ = RecordEntryLine();
  LoadRowActivity();
}

void InvoiceGrid::SpecialLoadRow() {
  // Noted before loading: a node that was already there belongs to the row being worked on and
  // stays, while one loaded just to fill the cells is freed at the end. If the load gives no node,
  // the cells and defaults are left alone.
  const bool loaded_here = Activity() == nullptr;
  if (loaded_here) LoadRowActivity();
  if (arActivityNode* activity = Activity()) {
    for (short c = 1; c <= cb_->column_count; ++c) {
      const short code = ColumnIndex(c);
      if (code != 0) PutRowField(c, NodeValue(*activity, code));
    }
    LoadCustomerDefaults(activity->ACUST);
    LoadContractDefaults(activity->ACNTRT);
  }
  if (loaded_here) AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
}

// --- the pending new row -------------------------------------------------------------------

void InvoiceGrid::KeepLineCopy() {
  // A second call while a copy is held must do nothing, or the pending row would be replaced by
  // the stored row being looked at.
  if (line_copy_kept_ || !defaults_) return;
  AR_FREE_ACTIVITY_TRANSACTIONS(&kept_activity_, 1);
  // Ownership moves to kept_activity_. Leaving the current pointer null keeps the next
  // LoadRowActivity from freeing the pending node.
  kept_activity_ = std::exchange(entry_->current, nullptr);
  kept_defaults_ = *defaults_;
  kept_due_date_ = computed_due_date_;
  line_copy_kept_ = true;
}

void InvoiceGrid::RestoreLineState() {
  if (!line_copy_kept_) return;
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
  entry_->current = std::exchange(kept_activity_, nullptr);
  // The draw numbering in force now survives the restore; the other defaults go back to their
  // values from when the entry line was left.
  const short draw_numbering = defaults_->draw_numbering;
  *defaults_ = kept_defaults_;
  defaults_->draw_numbering = draw_numbering;
  computed_due_date_ = kept_due_date_;
  line_copy_kept_ = false;
}

// --- filling and the entries test ----------------------------------------------------------

void InvoiceGrid::FillInvoices() {
  if (!master_fields_) master_fields_ = std::make_unique<arFieldNumberCache>(entry_->master_file, 2, 1);
  const char* term = defaults_ ? defaults_->invoice_term : "";
  // At most 20 characters are taken, fewer if the name field is shorter: a term of 25 is cut, and
  // a shorter one is followed by the zeros set below.
  constexpr size_t kNameChars = ZG_NAME_LEN < 20 ? ZG_NAME_LEN : 20;
  std::memset(cb_->name, 0, kNameChars);
  std::memcpy(cb_->name, term, strnlen(term, kNameChars));
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
  entry_->next_entry_line = ReadLast() ? current_entry_line_ + 1 : 1;
  current_entry_line_ = entry_->next_entry_line;
  // Refilling drops a pending new row for good, together with the mark that one is held.
  AR_FREE_ACTIVITY_TRANSACTIONS(&kept_activity_, 1);
  line_copy_kept_ = false;
  computed_due_date_ = x_date_type{};
  xw_start_wait("");
  ResetGrid();
  FillGrid();
  xio_init_record(entry_->transaction_file, 1);
  ReadNext();
  SetActiveField();
  // What the reads left is not the entry line's: a new row starts with a node of its own.
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
  xw_stop_wait();
}

short InvoiceGrid::HasEntries(short with_additional, short this_run_only) {
  if (!entry_) return 0;
  const short file = entry_->transaction_file;
  // The scan below moves the transaction file, so a stored row's position is saved and put back at
  // the end. The entry line has no record to return to.
  const short handle = cb_->new_line ? 0 : xio_save_record(file, 1);
  bool entries = false;
  SetTransactionKey(0);
  for (short s = xio_rd_gt(file, 1, 1, 0); !entries && s == XIO_OK && RecordBelongsToGrid();
       s = xio_rd_next(file, 1, 1, 0)) {
    x_value_def run{};
    xio_get_field(file, 1, TransactionField(file, "TRUN"), &run);
    // Without this_run_only the first row settles the answer. With it, the scan goes on until a
    // row carries the current run number.
    entries = !this_run_only || run.number == entry_->run;
  }
  // A batch without matching rows still has entries if the first edit list holds lines; the second
  // list counts just when with_additional is set.
  if (!entries && edit_list_201_ && zp_print_file_has_lines(edit_list_201_->handle)) entries = true;
  if (!entries && with_additional && edit_list_202_ && zp_print_file_has_lines(edit_list_202_->handle)) entries = true;
  if (handle > 0) {
    xio_restore_record(file, handle);
    xio_unsave_record(file, handle);
  }
  return entries;
}

// --- the hand-over to the distributions ----------------------------------------------------

void InvoiceGrid::NotifyRowDone() {
  xw_send_message(cb_->button_window, AR_MSG_INVOICE_ROW_DONE, 0, 0, 0, 0, 0);
  // Cleared after the send, so a receiver that runs during it still finds the old value.
  if (defaults_) defaults_->distribution_grid_left = false;
}

void InvoiceGrid::RememberFocus() {
  focus_grid_ = cb_->grid;
  focus_window_ = xw_active_window();
  focus_field_ = xw_active_field(focus_window_);
}

void InvoiceGrid::DrawExtraButtons() {
  const short buttons = cb_->button_window;
  xw_clr_button(buttons, C3_BUTTON_AUTOSET);
  xw_draw_button(buttons, IG_DISTRIBUTIONS_BUTTON, "D~istributions", 0, 0, 0);
  // A cell counts as filled by its text or, for the date, by a year other than 0.
  auto filled = [&](short code) { return Cell(code).alpha[0] != '\0' || Cell(code).date.year != 0; };
  if (filled(IG_CUSTOMER) && filled(IG_INVOICE) && filled(IG_INVOICE_DATE))
    xw_enable_button(buttons, IG_DISTRIBUTIONS_BUTTON);
  else
    xw_disable_button(buttons, IG_DISTRIBUTIONS_BUTTON);
}

void InvoiceGrid::OnButton(short id, short* exit_status) {
  if (id != IG_DISTRIBUTIONS_BUTTON) return;
  RememberFocus();
  ProtectColumns();
  // A stored row may have no node, since SpecialLoadRow frees the one it loads itself. FillTranDef
  // then needs the stored activity to build on; on the entry line it makes a new one.
  if (!cb_->new_line && !Activity()) LoadRowActivity();
  FillTranDef(0, 0);
  *exit_status = C3_EXIT_STAY;
  // This merely requests the hand-over: the session sees the mark, clears it and passes the row
  // on.
  distributions_requested_ = IG_DISTRIBUTIONS_REQUESTED;
  xw_clr_button(cb_->button_window, 0);
  xw_set_active_window(cb_->button_window);
}

void InvoiceGrid::ClearDistributionsRequested() { distributions_requested_ = 0; }

void InvoiceGrid::HandOverToDistributions() {
  if (cb_->line_in_edit && defaults_) {
    xg_grid_def d{};
    xg_get_def(cb_->grid, &d);
    defaults_->saved_invoice_row = d.current_row;
  }
  RememberFocus();
  // While a copy is held, the new row's node sits in kept_activity_ and not in the current
  // activity, so the row is taken up again before FillTranDef works on it.
  if (cb_->new_line && line_copy_kept_) OnAppendRow();
  info_->Clear();
  ProtectColumns();
  // Order matters: CopyRowToDefaults reads the node, so the row's cells must be in it first.
  FillTranDef(0, 0);
  CopyRowToDefaults();
  xw_clr_button(cb_->button_window, 0);
}

// While the distributions are edited the invoice rows stay as they are: no column of the grid
// takes input, and an icon marks the row being distributed.
void InvoiceGrid::ProtectColumns() {
  zg_set_output(cb_, 1, cb_->column_count, 1);
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  // OnButton and HandOverToDistributions both come through here for one row. Without the test a
  // second icon would overwrite the first one's number, and that one could no longer be cleared.
  if (!icon_) icon_ = xw_draw_icon(cb_->grid_window, d.current_row, 1, 10000, 0, 0);
}

void InvoiceGrid::UnprotectColumns() {
  // An unsaved distribution row keeps the invoice columns locked and the icon in place until a
  // later return finds it settled.
  if (defaults_ && defaults_->unsaved_distribution_row) return;
  UpdateRowOutput();
  if (icon_) xw_clr_icon(cb_->grid_window, std::exchange(icon_, 0));
}

void InvoiceGrid::CopyRowToDefaults() {
  const arActivityNode* activity = Activity();
  if (!defaults_ || !activity) return;
  // The sizes are those of the targets, so each activity field must be at least as long as its
  // default.
  std::memcpy(defaults_->customer, activity->ACUST, sizeof defaults_->customer);
  std::memcpy(defaults_->contract, activity->ACNTRT, sizeof defaults_->contract);
  std::memcpy(defaults_->contract_item, activity->ACNTRTI, sizeof defaults_->contract_item);
  std::memcpy(defaults_->job, activity->AJOB, sizeof defaults_->job);
  std::memcpy(defaults_->extra, activity->AEXTRA, sizeof defaults_->extra);
  std::memcpy(defaults_->cost_code, activity->APHASE, sizeof defaults_->cost_code);
  defaults_->invoice_date = activity->AINVDAT;
  defaults_->amount = activity->AAMT;
  defaults_->retainage_held = activity->ARETHLD;
  defaults_->retainage_billed = activity->ARETBLD;
  defaults_->prepayment_applied = activity->APPAMT;
  defaults_->balance.Recalculate();
}

void InvoiceGrid::ReturnFromDistributions(bool auto_save) {
  cb_->busy = 0;  // set when a row without lines went to the distributions
  SetWindowTitle();
  info_->Redraw();
  UnprotectColumns();
  if (defaults_ && defaults_->saved_invoice_row && cb_->new_line && line_copy_kept_) OnAppendRow();
  if (defaults_) defaults_->saved_invoice_row = 0;
  arActivityNode* activity = Activity();
  const bool unsaved = defaults_ && defaults_->unsaved_distribution_row;
  if (cb_->new_line) {
    short flags = 0;
    // A new row is saved by itself when it has lines, none unsaved, and is in balance. The Save
    // button event is posted to the remembered field, so saving takes the same way as a click.
    if (auto_save && activity && activity->lines && !unsaved && IsInBalance(&flags))
      xw_post_message(focus_window_, XW_MSG_FIELD_EVENT, focus_field_, XW_EVENT_BUTTON, C3_BUTTON_SAVE, 0, 0);
  } else if (!cb_->line_in_edit && activity) {
    // For a stored row the grid saw no cell change, so edited distributions are looked for here;
    // one line not in the unchanged state is enough to put the row in edit.
    bool changed = activity->second_lines != nullptr || unsaved;
    for (const arTransactionNode* line = ar_first_line(activity->lines); !changed && line; line = line->next)
      changed = line->state != AR_LINE_UNCHANGED;
    if (changed) {
      SaveLineCopy();
      cb_->line_in_edit = 1;
    }
  }
  zg_set_notes(cb_->grid, cb_, 0, 0);
}

// --- keys and focus ------------------------------------------------------------------------

short InvoiceGrid::PreviewKey(short /*window*/, short message, short /*field*/, short type, short id, long /*a5*/,
                              long /*a6*/) {
  if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_BUTTON && id == IG_DISTRIBUTIONS_BUTTON) {
    // The cell being left is checked first, then the row's retainage; a failure of either stops
    // the button before OnButton runs.
    if (!ExitField(CurrentColumn(), ZG_EXIT_CHANGED)) return 0;
    return CheckRowRetainage();
  }
  // The distributions work on this row's activity node, so moving to another row is refused while
  // one of their lines is unsaved.
  if (defaults_ && defaults_->unsaved_distribution_row &&
      ((message == XW_MSG_FIELD_EVENT && type == XW_EVENT_KEY && (id == XW_KEY_UP || id == XW_KEY_DOWN)) ||
       type == XW_EVENT_SCROLL)) {
    xw_beep();
    return 0;
  }
  return 1;
}

void InvoiceGrid::OnWindowChange(short /*window*/, short other, short type, short id, long /*a5*/, long /*a6*/) {
  if (id == 0 || type != XW_EVENT_EXIT || !zg_other_grid_window(cb_->grid, other)) return;
  // Taken before the message, because ReturnFromDistributions later posts to this window and
  // field.
  RememberFocus();
  xw_send_message(cb_->button_window, AR_MSG_TO_DISTRIBUTIONS, 0, 0, 0, 0, 0);
}
