// The module's connection to the suite manager (suite/interfaces/suite_manager.h), its check
// that the company's files may be used, and the registration of the module's publications. The
// connection is one per process, opened on first use with the module's application id, the
// company folder as the suite's data folder and the module code "AR"; without a suite manager
// there is none, the access check fails and nothing is published.
#pragma once

#include <array>
#include <string>

#include "platform/modules/com.h"

class qvAppFrame;
struct ISuiteManager;
struct ISuiteConnection;

// One reference to an interface, released when it goes.
template <class I>
class arComRef {
 public:
  arComRef() = default;
  arComRef(const arComRef&) = delete;
  arComRef& operator=(const arComRef&) = delete;
  ~arComRef() {
    if (p_) p_->Release();
  }
  I* operator->() const { return p_; }
  I* get() const { return p_; }
  I** out() { return &p_; }
  void** out_void() { return reinterpret_cast<void**>(&p_); }

 private:
  I* p_ = nullptr;
};

// The module's application id with the suite.
inline constexpr const char* AR_SUITE_APPLICATION_ID = "807568A0-5E88-4bfe-B856-C0240513767A";

class arSuiteSession {
 public:
  arSuiteSession() = default;
  arSuiteSession(const arSuiteSession&) = delete;
  arSuiteSession& operator=(const arSuiteSession&) = delete;
  ~arSuiteSession() { ReleaseAll(); }

  // Creates the manager, initialises the connection and selects the data folder; the module is
  // registered as the address book's component whatever that answered (failures there are not
  // reported). The result of the initialisation and the selection.
  HRESULT Open();
  // Selects the company folder again: the manager's folder (closed first when open), or a new one.
  HRESULT SelectDataFolder();
  // An object of the suite through the connection's factory.
  HRESULT GetObject(REFCLSID clsid, REFIID iid, void** object);
  // Removes the address book's component and closes the data folder; releases both interfaces.
  void Close();
  void ReleaseAll();

 private:
  ISuiteManager* manager_ = nullptr;
  ISuiteConnection* connection_ = nullptr;
};

// The connection, opened on first use; null when it cannot be opened (the next call tries again).
arSuiteSession* ar_suite_session_get();
// Selects the data folder again (the data folder changed), opening the connection when there is
// none; any failure closes it. The connection or null.
arSuiteSession* ar_suite_session_refresh();
void ar_suite_session_close();

// Check modes.
enum : short {
  AR_ACCESS_STARTUP = 0,
  AR_ACCESS_COMMON_LIBRARY = 1,
  AR_ACCESS_OPEN_COMPANY = 2,
};

// 1 when the suite's access checker found every file of the module accessible; otherwise the
// user is told which files cannot be used (or that the check could not be made) and the answer
// is 0. Mode 1 uses the common library's messages.
short ar_check_file_access(qvAppFrame* main_window, short mode);

// The class and interface ids the module publishes, slot 1 first, as brace-enclosed upper-case
// texts.
struct arPublicationIds {
  std::array<std::string, 10> slots;
  const std::string& Slot(int n) const { return slots.at(static_cast<size_t>(n - 1)); }
};
void ar_build_publication_ids(arPublicationIds* ids);

// The application id the module publishes under.
inline constexpr const char* AR_PUBLISHING_APPLICATION_ID = "{5E986E7E-85A2-4f97-A009-C9A517516C2B}";

// Registers the publications of a check mode (AR_ACCESS_*) with the suite: the module's two
// objects at start-up, the common library's two at its own check, all six when a company opens.
// Nothing without a connection (S_FALSE). A registration that fails is logged and the next one
// is tried; E_FAIL when an exception ended them.
HRESULT ar_register_publications(short mode);
// Registers one publication in the suite's publication registry and saves the registry.
HRESULT ar_register_publication(const std::string& application_id, const std::string& category,
                                const std::string& interface_id, const std::string& class_id);
