// Constants the whole module reads by name: texts, module codes, the general ledger's object
// and interface ids, report design names, address-book field names, the Billing module's file
// specs, the texts of the data-file engine's statuses and the finance-charge engine's field
// names. All are built at compile time; nothing writes them.
#pragma once

#include <array>
#include <string_view>

#include "platform/modules/object_id.h"
#include "platform/text/rcstring.h"

// --- texts ----------------------------------------------------------------------------------

// Passed for every argument of a message that the message does not use. An empty text is a
// real argument, never a stand-in for this one.
inline constexpr std::string_view ar_replacement_not_set = wklReplacementNotSet;
inline constexpr std::string_view ar_empty_text = "";
inline constexpr std::string_view ar_cm_module_code = "CM";
// Tax statuses of a distribution line: compared ignoring case, written into the 21-character
// tax-status text of a line that bears no tax.
inline constexpr std::string_view ar_tax_status_taxable = "Taxable";
inline constexpr std::string_view ar_tax_status_non_taxable = "Non-Taxable";
// Ends of a line of the open-item selection list: both four characters, so that a line's
// marker can be cut off and the other one appended.
inline constexpr std::string_view ar_fc_marker = "  FC";
inline constexpr std::string_view ar_no_fc_marker = "    ";
static_assert(ar_fc_marker.size() == 4 && ar_no_fc_marker.size() == 4);

// --- sibling-module objects -----------------------------------------------------------------

// An object made for this interface is used as it is, without asking it for another one.
inline constexpr qvpoInterfaceID ar_default_interface_id{"QV", 1};
inline constexpr qvpoObjectID ar_gl_fiscal_entity_object_id{QVPO_MODULE_BY_CODE, "GLCOMMON", "_gl_new_fiscal_entity"};
inline constexpr qvpoInterfaceID ar_gl_fiscal_entity_interface_id{"GL", 2};
inline constexpr qvpoObjectID ar_gl_account_builder_object_id{QVPO_MODULE_BY_CODE, "GLCOMMON", "_gl_new_account_builder"};
inline constexpr qvpoInterfaceID ar_gl_account_builder_interface_id{"GL", 4};
inline constexpr qvpoObjectID ar_gl_account_lister_object_id{QVPO_MODULE_BY_CODE, "GLCOMMON", "_gl_new_account_lister"};
inline constexpr qvpoInterfaceID ar_gl_account_lister_interface_id{"GL", 15};

// --- report designs (the case of the extensions as the designs are named) --------------------

inline constexpr std::string_view ar_design_adjust_memo = "AR Adjust Receivables Memo.RPT";
inline constexpr std::string_view ar_design_cash_receipts_journal = "AR Enter Cash Receipts Journal.RPT";
inline constexpr std::string_view ar_design_adjust_journal = "AR Adjust Receivables Journal.RPT";
// The title the adjustment journal prints under, in Adjust Receivables and after the payment
// journal of a run with write-offs.
inline constexpr const char* ar_adjust_journal_title = "Adjust Receivables Journal";
inline constexpr std::string_view ar_design_invoices_journal = "AR Enter Invoices Journal.RPT";
inline constexpr std::string_view ar_design_age_journal = "AR Age Receivables Journal.RPT";
inline constexpr std::string_view ar_design_retainage_journal = "AR Bill Retainage Journal.rpt";
inline constexpr std::string_view ar_design_retainage_invoice = "AR Bill Retainage Invoice (to form).rpt";

// --- address book ---------------------------------------------------------------------------

inline constexpr std::string_view ar_customer_company_id_field = "CCOMPID";
inline constexpr std::string_view ar_contact_person_id_field = "COPERID";
inline constexpr std::string_view ar_vendor_company_id_field = "VCOMPID";
inline constexpr std::string_view ar_address_book_initializer_progid = "Quillmoor.AddressBook.ABInitializer";

// --- Billing module files -------------------------------------------------------------------

// A file of the Billing module as its server names it when it checks the file: file-control
// code, variant, the server's number for the file, and the authorization policy (always 0).
struct arBillingFileSpec {
  std::string_view code;
  short variant;
  short file_id;
  short auth_policy;
};

inline constexpr std::array<arBillingFileSpec, 12> ar_billing_file_spec{{
    {"BLM", 0, 1010, 0}, {"BLS", 0, 1020, 0}, {"BLT", 1, 1031, 0}, {"BLT", 2, 1032, 0},
    {"BLI", 0, 0, 0},    {"BLI", 1, 1041, 0}, {"BLI", 2, 1042, 0}, {"BLI", 4, 1043, 0},
    {"BLW", 0, 0, 0},    {"BLW", 1, 1051, 0}, {"BLW", 2, 1052, 0}, {"BLW", 4, 1053, 0},
}};

// --- data-file statuses ---------------------------------------------------------------------

// The text of a data-file status as the module reports it; "Unknown error" for a status
// without one of its own.
std::string_view ar_file_status_text(short status);

// --- finance-charge engine ------------------------------------------------------------------

// The field names the finance-charge engine looks up (xio_num), by record.
struct arFcFieldNames {
  std::string_view master_code = "ARM";
  std::string_view job_cost_code = "JCM";
  std::string_view contracts_code = "CNC";
  std::array<std::string_view, 4> contract{"CCXFC", "CCFTYPE", "CCFPCNT", "CCFFLAT"};
  std::array<std::string_view, 4> contract_item{"IIXFC", "IIFTYPE", "IIFPCNT", "IIFFLAT"};
  std::array<std::string_view, 3> settings{"SFCPERC", "SFCFLAT", "SFCRT"};
  std::array<std::string_view, 7> customer{"CUST", "CFCXMPT", "CFCPERC", "CFCFLAT", "CFCRT", "CSTATUS", "CDAYDUE"};
  std::array<std::string_view, 19> status{"SCUST",  "STYPE",   "SDATE",   "SSEQ",    "SSTAT",   "SINV",    "SDRAW",
                                          "SCNTRT", "SCNTRTI", "SCJOB",   "SCEXTRA", "SCPHASE", "SDUEDAT", "SINVAMT",
                                          "SFCAMT", "SBALAMT", "SBALFC",  "SACTSEQ", "SNDID"};
  std::array<std::string_view, 19> distribution{"RCUST", "RSTYPE",  "RDATE", "RSSEQ", "RASEQ", "RDSEQ", "RJOB",
                                                "REXTRA", "RCNTRT", "RCNTRTI", "RAMT", "RRETAMT", "RTYPE", "RACA",
                                                "RADA",  "RCCA",    "RCDA",  "RRETA", "RTXRTA"};
};
inline constexpr arFcFieldNames ar_fc_field_names{};
