#include "processing/import_template.h"

#include <fmt/format.h>

#include <set>

#include "platform/print/printer.h"
#include "platform/text/rcstring.h"
#include "processing/import_checks.h"

namespace {

constexpr short kActivityRecord = 2, kDistributionRecord = 3;
constexpr short kUnusable = 8;

std::string template_error(int id, std::string_view a1 = wklReplacementNotSet,
                           std::string_view a2 = wklReplacementNotSet) {
  return wklRCString().Get(10606) + ar_import_message(id, a1, a2);
}

}  // namespace

std::filesystem::path ar_import_template_path() { return wklImpTemplatePath(AR_IMPORT_TEMPLATE_NAME); }

std::vector<file_num_map> ar_import_file_map(short activity_file) { return {{"ARA", 1, activity_file}}; }

short ar_check_import_template(wklImpTemplate* tpl, const std::filesystem::path& path, short activity_file,
                               bool taxes_used, std::vector<std::string>* lines) {
  std::string error;
  if (tpl->wklImpTemplateCreate(path, ar_import_file_map(activity_file), &error) != 0) {
    lines->push_back(fmt::format("Error: {}", error));
    lines->push_back("Processing Aborted");
    return kUnusable;
  }
  auto refuse = [&](std::string line) {
    lines->push_back(std::move(line));
    return kUnusable;
  };
  std::set<std::string> invoices, distributions;
  if (tpl->wklImpWhatGivenIDsExist(activity_file, kActivityRecord, &invoices) != 0 ||
      tpl->wklImpWhatGivenIDsExist(activity_file, kDistributionRecord, &distributions) != 0)
    return refuse(ar_import_message(10610));
  if (invoices.empty() || distributions.empty()) return refuse(template_error(10608));
  if (*invoices.begin() != "I") return refuse(template_error(10607, *invoices.begin(), "I"));
  if (*distributions.begin() != "D") return refuse(template_error(10607, *distributions.begin(), "D"));
  if (invoices.size() > 1 || distributions.size() > 1) return refuse(template_error(10608));

  std::set<std::string> invoice_fields, line_fields;
  tpl->wklImpWhatFieldsExist("I", &invoice_fields);
  tpl->wklImpWhatFieldsExist("D", &line_fields);
  struct Required {
    const std::set<std::string>& given;
    const char* field;
    const char* description;
    bool needed;
  } const required[] = {
      {invoice_fields, "ACUST", "<300>", true},
      {invoice_fields, "AAMT", "amount", true},
      {line_fields, "RTAXID", "<36> ID", taxes_used},
      {line_fields, "RAMT", "amount", true},
  };
  for (const Required& r : required)
    if (r.needed && !r.given.count(r.field)) return refuse(template_error(10609, r.field, r.description));

  tpl->wklImpAddGroup("I");
  tpl->wklImpAddDependency("I", "D");
  tpl->wklImpAddDependency("D", "D");
  tpl->wklImpAddDependency("D", WKL_END_GROUP);
  return 0;
}

void ar_print_import_format(short printer, const std::filesystem::path& path, short activity_file) {
  std::string description, version;
  if (wklImpTemplate::wklImpTemplateDescription(path, &description) != 0) description = "none";
  if (wklImpTemplate::wklImpTemplateVersion(path, &version) != 0) version = "none";
  wklImpTemplate tpl;
  std::string error;
  if (tpl.wklImpTemplateCreate(path, ar_import_file_map(activity_file), &error) != 0) {
    const std::string line = fmt::format("Error in template: {}", error).substr(0, XP_WIDE);
    xp_wr_line(printer, 1, line.c_str(), 0);
    xp_wr_line(printer, 1, "Processing Aborted", 0);
    return;
  }
  tpl.wklImpAddUsageNote("D", "RTYPE", wklRCString().Get(10601));
  tpl.wklImpPrintImportFormat(printer, description, version);
}
