// Document numbers: the next invoice number (from the AR common library), draw number (from a
// counter in the settings header, the billing module or the user) or adjustment id (an
// alphanumeric counter in the settings header), and giving the last one back when its entry is
// abandoned. Counters move under the settings header's lock, so two users never get one number,
// and a counter that would start again at the beginning is not moved: a number it gave once is
// never given again; the user enters the number instead.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/binding.h"

class ContractInterface;
class IBillings;

// A document number: at most 15 characters and the terminating zero.
using arDocumentText = char[16];

class arDocNumber {
 public:
  enum Kind : int { kInvoice = 0, kDraw = 1, kAdjustment = 2 };

  // Kinds 1 and 2 read their numbering mode from the settings (SDRWNUM: 1 automatic, 2 from
  // billing, 3 manual; SADJNUM: 2 manual, other values automatic); numbering is manual when the
  // settings cannot be read. contracts tells whether the contracts module is open (null: it is
  // not).
  // Draw numbers from billing get a billing client (IBillings) when the contracts module is
  // open; the destructor deletes it.
  arDocNumber(int kind, short master_file, qvTask* task, ContractInterface* contracts);
  ~arDocNumber();
  arDocNumber(const arDocNumber&) = delete;
  arDocNumber& operator=(const arDocNumber&) = delete;

  // The next number into out (empty when numbering is manual): 1, or 0 when none could be taken
  // (the reason was shown); for invoices the common library's answer.
  short Next(arDocumentText& out);
  // As Next, for an entry of a contract and customer: a draw number in billing mode comes from
  // the billing module; without a contract it is taken as automatic, without the contracts
  // module as manual.
  short NextFor(arDocumentText& out, const char* contract, const char* customer);
  // The last number handed out, into the value's text.
  void GetNumber(x_value_def& value) const;
  // Gives the last number back while it is still the counter's last one; true when a draw number
  // or adjustment id was given back (an invoice number goes back to the common library).
  bool Rollback();
  // The billing module's draw number for a contract and customer; false without the billing
  // client.
  bool DrawFromBillings(const char* contract, const char* customer, arDocumentText& out);

  short Mode() const { return mode_; }

 private:
  bool Manual(short mode) const;
  // Takes the next number of the counter into the issued text; false when it cannot.
  bool TakeNext();

  qvTask* task_;
  int kind_;
  short mode_ = 0;
  short master_file_;
  ContractInterface* contracts_;
  std::unique_ptr<IBillings> billing_;
  std::string base_;    // the counter's text when the last number was taken
  std::string issued_;  // the last number handed out
  double last_draw_ = 0;
};

// The adjustment id after id: digits and letters counted up from the end with their carries
// ("A9" gives "B0", "ZZ" gives "AAA", "99" gives "100"), a blank becomes "1", other characters
// are kept; "1" after an empty id. nullopt when the count would start again: an id of 15 or more
// characters, or one that begins with neither digit nor letter, carried past its first character.
std::optional<std::string> ar_next_adjustment_id(const std::string& id);
