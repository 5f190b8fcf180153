// The module's tasks as the task folders and the shell see them: their command ids, what the
// catalogue knows of a task before it exists (arTaskInfo), and arTask, the base of every task
// class. A task folder derives its task from arTask; the shell's catalogue constructs it from
// its row (shell/catalogue.cpp).
#pragma once

#include <string>
#include <string_view>

#include "platform/framework/task.h"

// Command ids of the catalogue.
inline constexpr unsigned short AR_ID_SETTINGS = 1060;
inline constexpr unsigned short AR_ID_PAYMENT_MENU = 3001;
inline constexpr unsigned short AR_ID_FIRST_PAYMENT_VIEW = 3002;
inline constexpr unsigned short AR_ID_LAST_PAYMENT_VIEW = 3099;
inline constexpr unsigned short AR_ID_ADJUST = 3100;
inline constexpr unsigned short AR_ID_INVOICE_MENU = 3101;
inline constexpr unsigned short AR_ID_FIRST_INVOICE_VIEW = 3102;
inline constexpr unsigned short AR_ID_LAST_INVOICE_VIEW = 3199;
inline constexpr unsigned short AR_ID_AGE = 3200;
inline constexpr unsigned short AR_ID_FINANCE_CHARGES = 3201;
inline constexpr unsigned short AR_ID_BILL_RETAINAGE = 3202;
inline constexpr unsigned short AR_ID_POST = 3203;
inline constexpr unsigned short AR_ID_CLOSE_YEAR = 3204;
inline constexpr unsigned short AR_ID_CORRESPONDENCE = 3205;
inline constexpr unsigned short AR_ID_CUSTOMERS = 4001;
inline constexpr unsigned short AR_ID_QUICK_ADD_CUSTOMERS = 4002;
inline constexpr unsigned short AR_ID_CONTACTS = 4004;
inline constexpr unsigned short AR_ID_QUICK_ADD_CONTACTS = 4005;
inline constexpr unsigned short AR_ID_TAX_RATES = 4009;
inline constexpr unsigned short AR_ID_TAX_GROUPS = 4010;
inline constexpr unsigned short AR_ID_CUSTOMIZE_PAYMENT_ENTRY = 7025;
inline constexpr unsigned short AR_ID_CUSTOMIZE_INVOICE_ENTRY = 7030;
inline constexpr unsigned short AR_ID_CURRENT_TO_HISTORY = 7041;
inline constexpr unsigned short AR_ID_HISTORY_TO_CURRENT = 7043;
inline constexpr unsigned short AR_ID_IMPORT_INVOICES = 7045;
inline constexpr unsigned short AR_ID_CREATE_RETAINAGE_RELEASED = 7046;
inline constexpr unsigned short AR_ID_IMPORT_FORMAT = 7950;

// The longest name a task of an entry view is given when constructed.
inline constexpr size_t AR_VIEW_TASK_NAME_LEN = 30;

// When a task can be started.
enum class arEnabling : bool {
  Framework,        // the framework's rule (qvTask::IsEnabled)
  WhileNoTaskRuns,  // that rule, and no task running: AR Settings, Customize Entry, the moves of invoices
};

// A task as the catalogue lists it: its command id, the strings of its name and background
// name, its QV_FLAG_* flags, its tool-bar bitmap and its enabling rule. Its description is the
// string of its command id.
struct arTaskInfo {
  unsigned short id;
  int name_id;
  int background_name_id;
  FlagsType flags;
  int bitmap;
  arEnabling enabling = arEnabling::Framework;
};

// The base of every task of the module: its name and background name come from the string table
// with the company's custom descriptions, so that they can be applied again when those change.
class arTask : public qvTask {
 public:
  explicit arTask(const arTaskInfo& info);
  // A task of an entry view, registered under id (info.id is the first view's): its name is the
  // loaded name, " - " and the view name, cut to AR_VIEW_TASK_NAME_LEN characters; its
  // description is the string of info.id, none in runs without windows. access_key_position is
  // 0, or the 1-based position of the view-name character that carries the menu access key.
  arTask(const arTaskInfo& info, unsigned short id, std::string_view view_name, short access_key_position);

  bool IsEnabled() override;
  void Start() override = 0;

  std::string ViewName() const { return view_name_; }
  short AccessKeyPosition() const { return access_key_position_; }
  // Sets the name and background name again from the string table, the view name uncut.
  void ApplyNames();
  // Makes the task of an entry view that of another view (or the same one with its new access
  // key), named as when constructed.
  void SetView(std::string_view view_name, short access_key_position);

 private:
  int name_id_;
  int background_name_id_;
  arEnabling enabling_;
  std::string view_name_;
  short access_key_position_ = 0;
};
