// The suite manager ("SUITEMGR") as the modules see it: the manager, the connection through
// which a module makes the suite's objects, the data folder, the component list, the file
// list and access checker that say whether a module's files may be used, and the registry of
// the modules' publications. Operation numbers
// count QueryInterface, AddRef and Release as 0 to 2; QV_UNUSED_SLOT keeps the numbers of the
// operations after a slot no caller uses.
//
// The access rights live in the suite's data folder, the company folder: a file "suite.json"
// ({"no_access": ["ARM"], "incompatible": ["ARV"]}, codes of the module's files) that the
// suite's administration writes; without it every file may be used. The publications live there
// too, in "publications.json", which the registry writes.
#pragma once

#include "platform/modules/com.h"

inline constexpr const char* SUITE_MANAGER_PROGID = "QVBrennSuiteManager.SuiteManager";
inline constexpr CLSID CLSID_SuiteManager = qv_guid("{35F41542-61FA-458B-9672-7D95A53413F0}");
inline constexpr IID IID_ISuiteManager = qv_guid("{298E2FF9-5968-4F21-A257-3601EA4993B5}");
inline constexpr IID IID_ISuiteConnection = qv_guid("{DDD1385C-3EA3-40A4-8AB7-0BEAB40FB29F}");
inline constexpr CLSID CLSID_SuiteDataFolder = qv_guid("{6AD7CA27-5555-4902-B530-E9C920AE6EF8}");
inline constexpr IID IID_ISuiteDataFolder = qv_guid("{39B3CF17-78A1-4A2A-A693-CCAEA35CB769}");
inline constexpr CLSID CLSID_SuiteModule = qv_guid("{75CCEF6E-6E94-42C6-AF28-0D9ADB945CD7}");
inline constexpr IID IID_ISuiteModule = qv_guid("{77D095DD-F28A-4B90-85B8-10B1AAD475EA}");
inline constexpr IID IID_ISuiteComponent = qv_guid("{7201E936-0AD7-40FB-8A18-B3F43F29166F}");
inline constexpr CLSID CLSID_ARFileList = qv_guid("{891D2A52-41A8-4F4B-9A57-978B2C2F296C}");
inline constexpr IID IID_IModuleFileList = qv_guid("{97184771-0B72-49ED-9A70-8E4FDF52B782}");
inline constexpr CLSID CLSID_FileAccessChecker = qv_guid("{4C0EE922-5D11-4868-A6BA-9331E27462C0}");
inline constexpr IID IID_IFileAccessChecker = qv_guid("{D4627E2C-8DB1-4556-8219-2509CCC3D068}");
inline constexpr IID IID_IFileStatus = qv_guid("{120DDDDC-457E-46FE-B6F7-ECC2CC1203C5}");
inline constexpr CLSID CLSID_PublicationRegistry = qv_guid("{295AB9A1-AE67-4C25-A226-D2BE51495052}");
inline constexpr IID IID_IPublicationRegistry = qv_guid("{512FC912-8C02-4D0D-8425-1B7D3A1B88C3}");
inline constexpr CLSID CLSID_PublicationProperty = qv_guid("{F6212DA8-B858-4261-AB29-D36C9892B02E}");
inline constexpr IID IID_IPublicationProperty = qv_guid("{6AAF7D15-56CB-4ABC-B364-7FA6ED8C5962}");
inline constexpr CLSID CLSID_Publication = qv_guid("{53D8BFF1-963B-4421-B990-31998B9818B5}");
inline constexpr IID IID_IPublication = qv_guid("{6E2319B8-71B4-4987-AC24-57216022B923}");

// The properties that name a publication: a registry keeps one publication of each triple.
inline constexpr const char* PUBLICATION_APPLICATION_ID = "PublishingApplicationID";
inline constexpr const char* PUBLICATION_INTERFACE_ID = "InterfaceID";
inline constexpr const char* PUBLICATION_CLASS_ID = "ClassID";
inline constexpr const char* PUBLICATION_CATEGORY = "PublishingApplicationCategory";

// Statuses of a file after a check.
enum : int {
  SUITE_FILE_UNCHECKED = 0,
  SUITE_FILE_ACCESSIBLE = 1,
  SUITE_FILE_NO_ACCESS = 2,
  SUITE_FILE_INCOMPATIBLE = 3,
};

struct ISuiteDataFolder : IDispatch {
  virtual HRESULT SetPath(const BSTR& path) = 0;  // 7
  virtual HRESULT Close() = 0;                    // 8
  QV_UNUSED_SLOT(9)
  QV_UNUSED_SLOT(10)
  QV_UNUSED_SLOT(11)
  virtual HRESULT IsOpen(VARIANT_BOOL* open) = 0;  // 12

 protected:
  ~ISuiteDataFolder() = default;
};

struct ISuiteModule : IDispatch {
  QV_UNUSED_SLOT(7)
  virtual HRESULT SetModuleCode(const BSTR& code) = 0;  // 8

 protected:
  ~ISuiteModule() = default;
};

// The components registered with the manager, by program id.
struct ISuiteComponentList : IDispatch {
  virtual HRESULT Register(const BSTR& progid, ISuiteModule* module) = 0;  // 7
  virtual HRESULT Remove(const BSTR& progid) = 0;                          // 8

 protected:
  ~ISuiteComponentList() = default;
};

struct ISuiteManager : IDispatch {
  // Selects the folder (opening it).
  virtual HRESULT SelectDataFolder(ISuiteDataFolder* folder) = 0;  // 7
  // The folder selected; null when none is.
  virtual HRESULT GetDataFolder(ISuiteDataFolder** folder) = 0;  // 8
  virtual HRESULT GetInitialized(VARIANT_BOOL* initialized) = 0;  // 9
  QV_UNUSED_SLOT(10)
  virtual HRESULT GetComponentList(ISuiteComponentList** list) = 0;  // 11

 protected:
  ~ISuiteManager() = default;
};

struct ISuiteConnection : IDispatch {
  virtual HRESULT Initialize(const BSTR& application_id) = 0;  // 7
  QV_UNUSED_SLOT(8)
  QV_UNUSED_SLOT(9)
  QV_UNUSED_SLOT(10)
  // An object of the suite: CO_E_NOTINITIALIZED before Initialize.
  virtual HRESULT CreateObject(CLSID clsid, IID iid, void** object) = 0;  // 11

 protected:
  ~ISuiteConnection() = default;
};

// One file of a module: its name as users know it and its status after a check.
struct IFileStatus : IDispatch {
  virtual HRESULT GetName(BSTR* name) = 0;    // 7
  virtual HRESULT GetStatus(int* status) = 0;  // 8

 protected:
  ~IFileStatus() = default;
};

struct IFileStatusList : IDispatch {
  // Item index (0 first) as a VT_DISPATCH variant of an IFileStatus.
  virtual HRESULT Item(int index, VARIANT* item) = 0;  // 7
  virtual HRESULT Count(int* count) = 0;              // 8

 protected:
  ~IFileStatusList() = default;
};

// The files of the module that must be usable before it starts.
struct IModuleFileList : IDispatch {
  // The list, unchecked, and a flag the module does not rely on.
  virtual HRESULT GetFiles(IFileStatusList** list, short* flag) = 0;  // 7

 protected:
  ~IModuleFileList() = default;
};

struct IFileAccessChecker : IDispatch {
  // Sets the status of every file of the list; *all_accessible -1 when every file may be used,
  // 0 when one may not. A failure leaves *all_accessible unset.
  virtual HRESULT Check(IFileStatusList* list, VARIANT_BOOL full, VARIANT_BOOL* all_accessible) = 0;  // 7

 protected:
  ~IFileAccessChecker() = default;
};

// A named text value that a publication is described by.
struct IPublicationProperty : IDispatch {
  virtual HRESULT GetName(BSTR* name) = 0;        // 7
  virtual HRESULT SetName(const BSTR& name) = 0;  // 8
  virtual HRESULT GetValue(VARIANT* value) = 0;   // 9
  // A text (VT_BSTR); anything else is refused.
  virtual HRESULT SetValue(const VARIANT& value) = 0;  // 10

 protected:
  ~IPublicationProperty() = default;
};

// What a module offers the suite: properties by name.
struct IPublication : IDispatch {
  // The property's text; S_FALSE with an empty text when the publication has none of the name.
  virtual HRESULT GetProperty(const BSTR& name, BSTR* value) = 0;  // 7
  // The name of property index (0 first, in the order added); S_FALSE past the last.
  virtual HRESULT GetPropertyName(int index, BSTR* name) = 0;  // 8
  QV_UNUSED_SLOT(9)
  // Takes the property's name and value as they are now; one of the same name is replaced. A
  // property without a name is refused.
  virtual HRESULT AddProperty(IPublicationProperty* property) = 0;  // 10

 protected:
  ~IPublication() = default;
};

// The publications of the data folder, as kept when the registry was made.
struct IPublicationRegistry : IDispatch {
  virtual HRESULT Count(int* count) = 0;  // 7
  // Adds a publication (a VT_DISPATCH variant of an IPublication) by its application, interface
  // and class ids, which it must have: one of the same three ids is replaced.
  virtual HRESULT Add(const VARIANT& publication) = 0;  // 8
  // Publication index (0 first), the kept ones in their order, then those added.
  virtual HRESULT Item(int index, IPublication** publication) = 0;  // 9
  // Keeps what was added in the data folder, with what other registries kept there meanwhile;
  // E_UNEXPECTED without a data folder.
  virtual HRESULT Save() = 0;  // 10

 protected:
  ~IPublicationRegistry() = default;
};
