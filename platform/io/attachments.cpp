// Notes and file links of records, in the catalog table xio_notes by file, record type and record
// id: kind 1 the notes (position 1), kind 2 the file links in their order.
#include "platform/io/engine.h"
#include "platform/io/qvio.h"

using namespace xio::detail;

namespace {

constexpr int kNotes = 1;
constexpr int kLink = 2;

// The record last read or written of a type that takes notes: its id into *record.
short CurrentRecord(OpenFile& file, short record_type, int64_t* record) {
  // *record is set only on XIO_OK. A current id of 0 stands for no record in hand, and a record
  // type unknown to the file gives the same status as one that takes no notes.
  const RecordState* r = file.record(record_type);
  if (!r || !r->layout->notes) return XIO_NO_SUCH_FIELD;
  if (!r->current) return XIO_NO_RECORD;
  *record = r->current;
  return XIO_OK;
}

// Answers 1 or 0, not a status: a file that is not open, a type without notes and no record in
// hand all come out as 0, the same as nothing found.
short Has(short number, short record_type, int kind) {
  short found = 0;
  with_file(number, false, [&](Engine& e, OpenFile& f) -> short {
    int64_t record = 0;
    if (const short status = CurrentRecord(f, record_type, &record)) return status;
    db::Statement& s =
        e.statement("SELECT 1 FROM xio_notes WHERE file = ?1 AND type = ?2 AND record = ?3 AND kind = ?4 LIMIT 1");
    s.bind(1, f.id).bind(2, static_cast<int>(record_type)).bind(3, record).bind(4, kind);
    found = s.step() ? 1 : 0;
    s.reset();
    return XIO_OK;
  });
  return found;
}

// Copies the notes or links (kind) of from_file's record in hand to to_file's, replacing those.
short Move(short from_file, short to_file, short record_type, int kind) {
  // with_file opens the way to to_file alone, so the source file is looked up by hand, and its
  // absence is reported through note.
  Engine* engine = Engine::get();
  OpenFile* from = engine ? engine->file(from_file) : nullptr;
  if (!from) return note(engine, nullptr, XIO_NOT_OPEN, true);
  return with_file(to_file, true, [&](Engine& e, OpenFile& to) -> short {
    int64_t source = 0, target = 0;
    // Both files must have a record of the same type in hand. The source rows are left as they
    // are.
    if (const short status = CurrentRecord(*from, record_type, &source)) return status;
    if (const short status = CurrentRecord(to, record_type, &target)) return status;
    if (!to.writable) return XIO_NOT_AUTHORIZED;
    // Clearing and copying belong together: each return before commit leaves the replacement
    // uncommitted.
    db::Scope scope(e.db());
    // The record in hand may have been deleted since it was read, and notes must not be attached
    // to an id that is gone.
    if (!record_exists(e, *to.record(record_type), target)) return XIO_NO_RECORD;
    db::Statement& clear =
        e.statement("DELETE FROM xio_notes WHERE file = ?1 AND type = ?2 AND record = ?3 AND kind = ?4");
    clear.bind(1, to.id).bind(2, static_cast<int>(record_type)).bind(3, target).bind(4, kind).run();
    db::Statement& copy = e.statement(
        "INSERT INTO xio_notes(file, type, record, kind, position, text) SELECT ?1, type, ?2, kind, position, text"
        " FROM xio_notes WHERE file = ?3 AND type = ?4 AND record = ?5 AND kind = ?6");
    copy.bind(1, to.id).bind(2, target).bind(3, from->id).bind(4, static_cast<int>(record_type)).bind(5, source);
    copy.bind(6, kind).run();
    // No row copied means the source has nothing of this kind, so the target's rows are not given
    // up for it. A record moved onto itself ends here too, as the delete has already emptied the
    // source.
    if (e.db().changes() == 0) return XIO_NO_RECORD;
    scope.commit();
    return XIO_OK;
  });
}

// Removes one kind and leaves the other. It is a single statement, so it needs no scope of its
// own; deleting nothing gives XIO_NO_RECORD.
short Delete(short number, short record_type, int kind) {
  return with_file(number, true, [&](Engine& e, OpenFile& f) -> short {
    int64_t record = 0;
    if (const short status = CurrentRecord(f, record_type, &record)) return status;
    if (!f.writable) return XIO_NOT_AUTHORIZED;
    db::Statement& s = e.statement("DELETE FROM xio_notes WHERE file = ?1 AND type = ?2 AND record = ?3 AND kind = ?4");
    s.bind(1, f.id).bind(2, static_cast<int>(record_type)).bind(3, record).bind(4, kind).run();
    return e.db().changes() == 0 ? XIO_NO_RECORD : XIO_OK;
  });
}

}  // namespace

short xio_move_file_links(short from_file, short to_file, short record_type) {
  return Move(from_file, to_file, record_type, kLink);
}

short xio_move_notes(short from_file, short to_file, short record_type) {
  return Move(from_file, to_file, record_type, kNotes);
}

short xio_del_file_links(short file, short record_type) { return Delete(file, record_type, kLink); }

short xio_del_notes(short file, short record_type) { return Delete(file, record_type, kNotes); }

short xio_find_notes(short file, short record_type) { return Has(file, record_type, kNotes); }

short xio_find_file_links(short file, short record_type) { return Has(file, record_type, kLink); }

short qvioAttachments::Find() {
  // Reset first, so that a failed Find does not leave an earlier record selected for Fetch or
  // Write.
  record_ = 0;
  return with_file(file_.FileNumber(), false,
                   [&](Engine&, OpenFile& f) -> short { return CurrentRecord(f, type_, &record_); });
}

short qvioAttachments::Fetch() {
  // Needs a successful Find or Write before it; the record in hand is not consulted here.
  if (!record_) return XIO_NO_RECORD;
  return with_file(file_.FileNumber(), false, [&](Engine& e, OpenFile& f) -> short {
    db::Statement& s = e.statement(
        "SELECT kind, text FROM xio_notes WHERE file = ?1 AND type = ?2 AND record = ?3 ORDER BY kind, position");
    s.bind(1, f.id).bind(2, static_cast<int>(type_)).bind(3, record_);
    // Collected in locals and moved into the members at the end, so old and new rows do not mix.
    // The order by kind and position brings the links out in the order Write numbered them.
    std::string notes;
    std::vector<std::string> links;
    while (s.step()) (s.column_int(0) == kNotes ? notes : links.emplace_back()) = s.column_text(1);
    s.reset();
    notes_ = std::move(notes);
    links_ = std::move(links);
    return XIO_OK;
  });
}

short qvioAttachments::Write() {
  return with_file(file_.FileNumber(), true, [&](Engine& e, OpenFile& f) -> short {
    if (!f.writable) return XIO_NOT_AUTHORIZED;
    // A record chosen by Find stays the target even when the file has moved on to another one
    // since. Without it, the record in hand is taken.
    int64_t record = record_;
    if (!record)
      if (const short status = CurrentRecord(f, type_, &record)) return status;
    db::Scope scope(e.db());
    // No notes for a record deleted meanwhile: they would outlive it.
    if (!record_exists(e, *f.record(type_), record)) return XIO_NO_RECORD;
    // Rows of both kinds are replaced by what the members hold, so changing one part means calling
    // Fetch first or the other is lost. Empty notes and links leave the record with no rows.
    db::Statement& clear = e.statement("DELETE FROM xio_notes WHERE file = ?1 AND type = ?2 AND record = ?3");
    clear.bind(1, f.id).bind(2, static_cast<int>(type_)).bind(3, record).run();
    db::Statement& add =
        e.statement("INSERT INTO xio_notes(file, type, record, kind, position, text) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    const auto insert = [&](int kind, int position, const std::string& text) {
      add.bind(1, f.id).bind(2, static_cast<int>(type_)).bind(3, record).bind(4, kind).bind(5, position);
      add.bind(6, text).run();
    };
    if (!notes_.empty()) insert(kNotes, 1, notes_);
    // Positions start at 1 and follow the vector, so removing or reordering links leaves no gaps.
    for (size_t i = 0; i < links_.size(); ++i) insert(kLink, static_cast<int>(i + 1), links_[i]);
    scope.commit();
    // Set after the commit, so that a failed write does not select a record.
    record_ = record;
    return XIO_OK;
  });
}
