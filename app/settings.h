// The AR settings: header 2 of the master file (file-control code "ARM"), 90 fields whose names
// begin with S, read and written as a whole. Header 1 holds the one-time conversion flag RRTCRT.
//
// Reading and writing: construct on the open master file; AttachColumns(true) when the settings
// will be written (the header stays locked until UpdateHeader or destruction), false
// otherwise; read or change the values; UpdateHeader to write.
#pragma once

#include "platform/base/typed.h"
#include "platform/io/qvio.h"

// The fields of header 2 in field order: a field's number is one more than that of the field
// before it. Document numbering relies on SLSTINN directly following SLSTINT.
#define AR_SETTINGS_FIELDS(X) \
  X(qvDate, SYED) \
  X(qvBool, STAXES) \
  X(qvBool, STAXRET) \
  X(qvBool, SHISTOT) \
  X(qvBool, SFCS) \
  X(qvChoice, SSTMORD) \
  X(qvChoice, STRNSUM) \
  X(qvAlpha, SDEFPRE) \
  X(qvNum<short int>, SINVJRN) \
  X(qvNum<short int>, SPMTJRN) \
  X(qvNum<short int>, SADJJRN) \
  X(qvNum<short int>, SBILJRN) \
  X(qvNum<short int>, SFCJRN) \
  X(qvAlpha, SARACT) \
  X(qvAlpha, SRRACT) \
  X(qvAlpha, SPPACT) \
  X(qvAlpha, SUPACT) \
  X(qvAlpha, SOBLACT) \
  X(qvAlpha, STBACT) \
  X(qvAlpha, SLABACT) \
  X(qvAlpha, SMATACT) \
  X(qvAlpha, SSUBACT) \
  X(qvAlpha, SEQACT) \
  X(qvAlpha, SOVHACT) \
  X(qvAlpha, SOTHACT) \
  X(qvAlpha, SADDACT) \
  X(qvAlpha, SDEDACT) \
  X(qvAlpha, SFCACT) \
  X(qvAlpha, SMRACT) \
  X(qvAlpha, SWOACT) \
  X(qvAlpha, SBDACT) \
  X(qvAlpha, SDISACT) \
  X(qvAlpha, SUCRACT) \
  X(qvAlpha, SUCHACT) \
  X(qvAlpha, SREFACT) \
  X(qvAlpha, SNSFACT) \
  X(qvAlpha, SFWOACT) \
  X(qvAlpha, SPPRACT) \
  X(qvAlpha, SUPRACT) \
  X(qvAlpha, SUARACT) \
  X(qvAlpha, SRBACT) \
  X(qvAlpha, STOACT) \
  X(qvAlpha, SFRMACT) \
  X(qvBool, SDUPINV) \
  X(qvBool, SCHKHIS) \
  X(qvDouble, SLSTINV) \
  X(qvAlpha, SBANK) \
  X(qvChoice, SDRWNUM) \
  X(qvAlpha, SLSTINT) \
  X(qvDouble, SLSTINN) \
  X(qvChoice, SADJNUM) \
  X(qvAlpha, SNXTADJ) \
  X(qvBool, SBLICHG) \
  X(qvBool, SSMICHG) \
  X(qvBool, SRVOID) \
  X(qvBool, SDSTCHG) \
  X(qvBool, SAPPCAS) \
  X(qvChoice, SCASORD) \
  X(qvChoice, SAGEBAS) \
  X(qvChoice, SAGEDOM) \
  X(qvNum<short int>, SAP1) \
  X(qvNum<short int>, SAP2) \
  X(qvNum<short int>, SAP3) \
  X(qvNum<short int>, SAP4) \
  X(qvText, SDM0) \
  X(qvText, SDM1) \
  X(qvText, SDM2) \
  X(qvText, SDM3) \
  X(qvText, SDM4) \
  X(qvDate, SAGEDAT) \
  X(qvChoice, SFCGLVL) \
  X(qvDouble, SMINBAL) \
  X(qvDouble, SMINCHG) \
  X(qvChoice, SFAPCPD) \
  X(qvBool, SAGEFC) \
  X(qvChoice, SFCRT) \
  X(qvDouble, SFCPERC) \
  X(qvDouble, SFCFLAT) \
  X(qvAlpha, SFCTAXG) \
  X(qvBool, SFCTAX) \
  X(qvBool, SFCINFC) \
  X(qvDate, SFCDATE) \
  X(qvText, SADJFRM) \
  X(qvText, SSTMFRM) \
  X(qvText, SPMTDSN) \
  X(qvText, SADJDSN) \
  X(qvText, SINVDSN) \
  X(qvText, SAGEDSN) \
  X(qvText, SBILDSN) \
  X(qvText, SBILFRM)

class arSettings {
 public:
  // On the open master file, which the object does not own. Values start empty: dates empty,
  // yes/no values no, choices 1, numbers 0, texts empty.
  explicit arSettings(short master_file);
  arSettings(const arSettings&) = delete;
  arSettings& operator=(const arSettings&) = delete;

  // Binds every value to its field by name and reads header 2, locking it when asked. Answers
  // the engine's status: 0 read, 7 the header is locked by another user (no value is
  // changed then), 21 a field is missing from the file's dictionary.
  short AttachColumns(bool lock);
  // Writes the values back as header 2 and releases the lock; the engine's status.
  short UpdateHeader();

#define AR_SETTINGS_MEMBER(type, name) type name;
  AR_SETTINGS_FIELDS(AR_SETTINGS_MEMBER)
#undef AR_SETTINGS_MEMBER

 private:
  qvioDataFileReference file_;
  qvioHeader header_;
  bool attached_ = false;
};

// Removes characters from the end of text until the panel's measure of it (xw_string_length,
// two per character) is at most twice width; answers the final measure.
short ar_trim_to_display_width(short width, char* text);

// Asks whether to save the changes to name (type 107: Yes, No, Cancel) when *changed is set and
// tells the panel what to do by the field message 107 for field with event 13: code 3 (save)
// on Yes; code 1 (close without saving) on No, which also clears *changed, and without asking
// when nothing changed. Cancel sends nothing and answers the answer less 2; otherwise the
// answer is that of the message sent.
short ar_prompt_save_changes(short panel, short* changed, const char* name, short field);

// The three feature flags read from the master file; 1 until read.
class arSettingsFlags {
 public:
  // Reads STAXES and SFCS (header 2) and RRTCRT (header 1). A header that cannot be read keeps
  // its flags; a master file that cannot be opened sets only the taxes flag to 1.
  void Load();
  void SetTaxAndFinanceCharge(short taxes_used, short finance_charges_used);
  short UsingTaxes() const { return taxes_used_; }
  short UsingFinanceCharges() const { return finance_charges_used_; }
  // While 0 the one-time Create Retainage Released Transactions task exists and is reminded of.
  short RetainageReleasedCreated() const { return retainage_released_created_; }

 private:
  short taxes_used_ = 1;
  short finance_charges_used_ = 1;
  short retainage_released_created_ = 1;
};

// The suite's accounting method (1 accrual only, 2 cash only, anything else both); 0 when the
// control definition cannot be read.
short ar_get_accounting_method();

// True when the data file name.code exists in the folder of the file-control code (for
// example "HISTORY" with "ARA").
bool ar_data_file_exists(const char* code, const char* name);
