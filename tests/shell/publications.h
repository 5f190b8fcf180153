// What the suite's publication registry keeps of the connection's data folder.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "app/suite_session.h"
#include "suite/interfaces/suite_manager.h"

namespace apptest {

// What the suite's registry keeps of the data folder: (application, interface, class, category).
using Publication = std::tuple<std::string, std::string, std::string, std::string>;
inline std::vector<Publication> published() {
  std::vector<Publication> kept;
  arSuiteSession* session = ar_suite_session_get();
  arComRef<IPublicationRegistry> registry;
  if (!session || FAILED(session->GetObject(CLSID_PublicationRegistry, IID_IPublicationRegistry, registry.out_void())))
    return kept;
  int count = 0;
  registry->Count(&count);
  for (int i = 0; i < count; ++i) {
    arComRef<IPublication> publication;
    if (FAILED(registry->Item(i, publication.out()))) continue;
    BSTR application, interface, klass, category;
    publication->GetProperty(PUBLICATION_APPLICATION_ID, &application);
    publication->GetProperty(PUBLICATION_INTERFACE_ID, &interface);
    publication->GetProperty(PUBLICATION_CLASS_ID, &klass);
    publication->GetProperty(PUBLICATION_CATEGORY, &category);
    kept.emplace_back(application.str(), interface.str(), klass.str(), category.str());
  }
  return kept;
}

}  // namespace apptest
