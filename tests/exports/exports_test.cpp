// libQuillon.so exports exactly its documented names, with C linkage, and nothing else.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "quillon_exports.h"

namespace {

std::set<std::string> Listed() {
  std::set<std::string> names;
#define QL_NAME(ret, name, params, args) names.insert(#name);
  QUILLON_EXPORTS(QL_NAME)
#undef QL_NAME
  return names;
}

std::set<std::string> Exported() {
  std::set<std::string> names;
  FILE* p = popen("nm -D --defined-only '" QUILLON_LIBRARY "'", "r");
  if (!p) return names;
  std::array<char, 512> line;
  while (fgets(line.data(), line.size(), p)) {
    std::istringstream in(line.data());
    std::string address, kind, name;
    if (in >> address >> kind >> name) {
      if (kind == "T" || kind == "W" || kind == "D" || kind == "B" || kind == "R" || kind == "V" ||
          kind == "i")
        names.insert(name);
    }
  }
  pclose(p);
  return names;
}

TEST(Exports, ListHolds216Names) { EXPECT_EQ(Listed().size(), 216u); }

TEST(Exports, LibraryExportsExactlyTheList) {
  const std::set<std::string> listed = Listed();
  const std::set<std::string> exported = Exported();
  ASSERT_FALSE(exported.empty()) << "nm found nothing in " QUILLON_LIBRARY;
  for (const std::string& n : listed) EXPECT_TRUE(exported.count(n)) << "missing export " << n;
  for (const std::string& n : exported) EXPECT_TRUE(listed.count(n)) << "unexpected export " << n;
}

}  // namespace
