// The layers of the project (README, Layout): every quoted #include of the source folders is
// checked against the table below, and Qt is reached from platform/qt only. The test folders and
// the benchmarks are not checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Who may include whom, bottom up. A folder may always include its own headers. A name is a
// folder below the source root, or a group:
//   platform  every platform library but qt (only the program may include platform/qt)
//   siblings  every folder of suite/ but interfaces, support and arcommon/fixture
//   tasks     every task folder
// The platform rows follow the libraries' links. platform/qt sits above app, as the architecture
// draws it: its hosted dialogs keep their placement through app's CWindowPlacement.
struct Layer {
  const char* folder;
  const char* may_include;
};

const Layer kLayers[] = {
    {"platform/base", ""},
    {"platform/db", "platform/base"},
    {"platform/text", "platform/base"},
    {"platform/modules", "platform/base"},
    {"platform/control", "platform/base platform/db platform/text"},
    {"platform/io", "platform/base platform/db platform/text platform/control"},
    {"platform/ui", "platform/base platform/db platform/text platform/control platform/io"},
    {"platform/grid", "platform/base platform/db platform/text platform/control platform/io platform/ui"},
    {"platform/print", "platform/base platform/db platform/text platform/control platform/io platform/ui"},
    {"platform/framework", "platform/base platform/db platform/text platform/control platform/io platform/ui "
                     "platform/grid platform/print platform/modules"},
    {"platform/batch", "platform/base platform/db platform/text platform/control platform/io platform/ui "
                       "platform/grid platform/print platform/modules platform/framework"},
    {"platform/import", "platform/base platform/db platform/text platform/control platform/io platform/ui "
                        "platform/print platform/modules platform/framework"},
    {"platform/qt", "platform/base platform/db platform/text platform/control platform/io platform/ui platform/grid "
                    "platform/print app"},
    {"suite/interfaces", "platform"},
    {"suite/support", "platform suite/interfaces"},
    {"siblings", "platform suite/interfaces suite/support"},
    {"suite/arcommon/fixture", "platform suite/interfaces suite/support siblings"},
    {"app", "platform suite/interfaces"},
    {"entry", "platform suite/interfaces app"},
    {"tasks", "platform suite/interfaces app entry"},
    {"shell", "platform suite/interfaces app tasks"},
    {"main", "platform platform/qt suite/interfaces app shell suite/arcommon/fixture"},
};

const char* const kTaskFolders[] = {"entry",      "invoices",  "payments", "adjustments",
                                    "processing", "retainage", "setup"};

std::vector<std::string> split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool is_task_folder(const std::string& folder) {
  return std::find(std::begin(kTaskFolders), std::end(kTaskFolders), folder) != std::end(kTaskFolders);
}

bool is_sibling(const std::string& folder) {
  return folder.starts_with("suite/") && folder != "suite/interfaces" && folder != "suite/support" &&
         folder != "suite/arcommon/fixture";
}

// The layer folder of a path below the source root; "" for a path in no layer.
std::string folder_of(const std::string& path) {
  std::vector<std::string> parts;
  for (const auto& part : fs::path(path)) parts.push_back(part.string());
  if (parts.size() < 2) return "";
  if (parts[0] == "platform" || parts[0] == "suite") {
    if (parts.size() < 3) return "";
    if (parts[0] == "suite" && parts[1] == "arcommon" && parts.size() > 3 && parts[2] == "fixture")
      return "suite/arcommon/fixture";
    return parts[0] + "/" + parts[1];
  }
  if (parts[0] == "app" || parts[0] == "shell" || parts[0] == "main" || is_task_folder(parts[0])) return parts[0];
  return "";
}

const Layer* layer_of(const std::string& folder) {
  for (const Layer& layer : kLayers)
    if (folder == layer.folder) return &layer;
  const char* group = is_sibling(folder) ? "siblings" : is_task_folder(folder) ? "tasks" : nullptr;
  for (const Layer& layer : kLayers)
    if (group && std::string(layer.folder) == group) return &layer;
  return nullptr;
}

bool allowed(const Layer& layer, const std::string& from, const std::string& to) {
  if (from == to) return true;
  for (const std::string& name : split(layer.may_include)) {
    if (name == "platform" ? to.starts_with("platform/") && to != "platform/qt"
        : name == "siblings" ? is_sibling(to)
        : name == "tasks"    ? is_task_folder(to)
                             : name == to)
      return true;
  }
  return false;
}

struct Source {
  struct Include {
    int line;
    std::string path;
  };
  std::vector<Include> includes;  // quoted
  bool includes_qt = false;       // <Q...>
};

// Every source file of the layer folders below root, by its path below root.
std::map<std::string, Source> read_sources(const fs::path& root) {
  static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  static const std::regex qt(R"(^\s*#\s*include\s*<Q[A-Za-z])");
  std::vector<std::string> tops{"platform", "suite", "app", "shell", "main"};
  tops.insert(tops.end(), std::begin(kTaskFolders), std::end(kTaskFolders));
  std::map<std::string, Source> sources;
  for (const std::string& top : tops) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string path = entry.path().lexically_relative(root).generic_string();
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp") || folder_of(path).empty()) continue;
      Source& source = sources[path];
      std::ifstream in(entry.path());
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        std::smatch match;
        if (std::regex_search(line, match, quoted)) source.includes.push_back({number, match[1]});
        if (std::regex_search(line, qt)) source.includes_qt = true;
      }
    }
  }
  return sources;
}

// The files that reach Qt, each with the include that leads there (itself when it includes Qt).
std::map<std::string, std::string> qt_routes(const std::map<std::string, Source>& sources) {
  std::map<std::string, std::string> route;
  for (const auto& [path, source] : sources)
    if (source.includes_qt) route[path] = path;
  for (bool grown = true; grown;) {
    grown = false;
    for (const auto& [path, source] : sources) {
      if (route.count(path)) continue;
      for (const auto& include : source.includes) {
        if (!route.count(include.path)) continue;
        route[path] = include.path;
        grown = true;
        break;
      }
    }
  }
  return route;
}

// Checks the sources below root against the table: one text a fault.
std::vector<std::string> check(const fs::path& root) {
  const auto sources = read_sources(root);
  std::vector<std::string> faults;
  const auto qt_route = qt_routes(sources);

  for (const auto& [path, source] : sources) {
    const std::string from = folder_of(path);
    const Layer* layer = layer_of(from);
    if (!layer) {
      faults.push_back(path + ": " + from + " has no row in the table of layers");
      continue;
    }
    if (const auto route = qt_route.find(path); from != "platform/qt" && route != qt_route.end())
      faults.push_back(path + (route->second == path ? ": includes Qt" : ": reaches Qt through " + route->second));
    for (const auto& include : source.includes) {
      const std::string to = folder_of(include.path);
      if (!to.empty() && allowed(*layer, from, to)) continue;
      faults.push_back(path + ":" + std::to_string(include.line) + ": includes \"" + include.path +
                                "\"; " + from + " may include " +
                                (*layer->may_include ? layer->may_include : "nothing but itself"));
    }
  }
  return faults;
}

// The circles of includes among the files of a folder, a header and its source one unit: each as
// "a -> b -> a", the units by their paths without extension.
std::vector<std::string> circles(const fs::path& root, const std::string& folder) {
  const auto unit = [](const std::string& path) { return fs::path(path).replace_extension().generic_string(); };
  std::map<std::string, std::set<std::string>> edges;
  for (const auto& [path, source] : read_sources(root)) {
    if (folder_of(path) != folder) continue;
    edges[unit(path)];
    for (const auto& include : source.includes)
      if (folder_of(include.path) == folder && unit(include.path) != unit(path))
        edges[unit(path)].insert(unit(include.path));
  }
  // Depth first: an edge back to a unit on the path closes a circle.
  std::vector<std::string> found, path;
  std::set<std::string> done;
  std::function<void(const std::string&)> visit = [&](const std::string& at) {
    path.push_back(at);
    for (const std::string& next : edges[at]) {
      if (const auto on_path = std::find(path.begin(), path.end(), next); on_path != path.end()) {
        std::string circle;
        for (auto it = on_path; it != path.end(); ++it) circle += *it + " -> ";
        found.push_back(circle + next);
      } else if (!done.count(next)) {
        visit(next);
      }
    }
    path.pop_back();
    done.insert(at);
  };
  for (const auto& [at, next] : edges)
    if (!done.count(at)) visit(at);
  return found;
}

std::string lines(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& line : list) text += "\n  " + line;
  return text;
}

TEST(Layers, EveryIncludeOfTheSourceFoldersKeepsToItsLayers) {
  const auto faults = check(AR_SOURCE_DIR);
  EXPECT_TRUE(faults.empty()) << "Includes across the layers:" << lines(faults);
}

// The adjustment windows sit above their session and its services: a window reaches another
// through the session or a small interface, never by a circle of includes.
TEST(Layers, TheAdjustmentFilesIncludeEachOtherWithoutACircle) {
  EXPECT_EQ(circles(AR_SOURCE_DIR, "adjustments"), std::vector<std::string>{});
}

// A tree of its own with one fault of each kind, and a file of each kind that keeps to the rules.
class SmallTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("layers_" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }

  fs::path root_;
};

TEST_F(SmallTree, UpwardSidewaysAndQtIncludesAreFoundAndNamed) {
  write("platform/ui/window.h", "#include \"platform/io/io.h\"\n");
  write("platform/io/io.h", "#include \"platform/ui/window.h\"\n");                     // upward
  write("platform/qt/front_end.h", "#include <QObject>\n#include \"platform/ui/window.h\"\n");
  write("platform/qt/run.h", "#pragma once\n");
  write("suite/gl/gl.h", "#include \"suite/interfaces/wire.h\"\n#include \"suite/jc/jc.h\"\n");  // sideways
  write("suite/jc/jc.h", "  #  include \"suite/support/support.h\"\n");
  write("suite/arcommon/fixture/fixture.cpp", "#include \"suite/gl/gl.h\"\n");
  write("app/binding.cpp", "#include \"suite/cn/contracts.h\"\n#include \"shell/app.h\"\n");  // sideways; upward
  write("invoices/task.cpp", "#include \"app/binding.h\"\n#include \"entry/grid.h\"\n#include \"payments/task.h\"\n");
  write("shell/app.cpp", "#include \"invoices/task.h\"\n#include \"platform/qt/run.h\"\n");  // platform/qt
  write("main/main.cpp", "#include \"platform/qt/run.h\"\n#include \"shell/app.h\"\n");
  write("main/demo.cpp", "#include \"platform/qt/front_end.h\"\n");                     // Qt through a header
  write("app/strings.cpp", "#include <QString>\n");                                     // Qt
  write("platform/fonts/fonts.h", "\n");                                                  // no row
  write("tests/app/x_test.cpp", "#include \"shell/app.h\"\n");                            // not checked

  EXPECT_EQ(check(root_),
            (std::vector<std::string>{
                "app/binding.cpp:1: includes \"suite/cn/contracts.h\"; app may include platform suite/interfaces",
                "app/binding.cpp:2: includes \"shell/app.h\"; app may include platform suite/interfaces",
                "app/strings.cpp: includes Qt",
                "invoices/task.cpp:3: includes \"payments/task.h\"; invoices may include platform suite/interfaces "
                "app entry",
                "main/demo.cpp: reaches Qt through platform/qt/front_end.h",
                "platform/fonts/fonts.h: platform/fonts has no row in the table of layers",
                "platform/io/io.h:1: includes \"platform/ui/window.h\"; platform/io may include platform/base "
                "platform/db platform/text platform/control",
                "shell/app.cpp:2: includes \"platform/qt/run.h\"; shell may include platform suite/interfaces app tasks",
                "suite/gl/gl.h:2: includes \"suite/jc/jc.h\"; suite/gl may include platform suite/interfaces "
                "suite/support",
            }));
}

TEST_F(SmallTree, ACircleOfIncludesInAFolderIsFoundAndNamed) {
  write("adjustments/session.h", "#pragma once\n");
  write("adjustments/session.cpp", "#include \"adjustments/main.h\"\n");  // the session's source reaches up
  write("adjustments/main.h", "#include \"adjustments/session.h\"\n");
  write("adjustments/edit.cpp", "#include \"adjustments/session.h\"\n#include \"entry/grid.h\"\n");
  write("entry/grid.h", "#include \"adjustments/edit.h\"\n");  // another folder: not this check's

  EXPECT_EQ(circles(root_, "adjustments"),
            std::vector<std::string>{"adjustments/session -> adjustments/main -> adjustments/session"});
}

}  // namespace
