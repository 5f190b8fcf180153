// What the suite manager's parts share.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/modules/server.h"

namespace suitemgr {

// Takes a reference to an object of this library into an out pointer of interface I.
template <class I, class T>
HRESULT hand_out(T* object, REFIID iid, const IID& own_iid, void** out) {
  const HRESULT result = qv_query_interface<I>(object, iid, own_iid, out);
  object->Release();
  return result;
}

// The JSON document of a file of the data folder: null when there is no such file, discarded when
// it cannot be read as JSON (a folder in its place, a read that fails, a truncated or foreign
// file). Never throws.
nlohmann::json read_json_file(const std::filesystem::path& file);

// An object of the address book over the book of the data folder `folder`;
// CLASS_E_CLASSNOTAVAILABLE for a class that is not the address book's.
HRESULT create_address_book_object(REFCLSID clsid, REFIID iid, const std::string& folder, void** object);

// An object of the publication registry over the publications of the data folder `folder`;
// CLASS_E_CLASSNOTAVAILABLE for a class that is not the registry's.
HRESULT create_publication_object(REFCLSID clsid, REFIID iid, const std::string& folder, void** object);

}  // namespace suitemgr
