// Korvel reaches Quillon by name: the library is loaded at the first call, each export bound once.
#include <gtest/gtest.h>

#include "device/bridge.h"

namespace {

TEST(BindingDeathTest, MissingLibraryStopsWithAMessageNamingIt) {
  EXPECT_EXIT(
      {
        ql::SetLibraryPath("/nonexistent/libQuillon.so");
        ql::BindExport("ARGB_");
      },
      ::testing::ExitedWithCode(2), "Cannot load /nonexistent/libQuillon.so");
}

TEST(BindingDeathTest, MissingExportStopsWithAMessageNamingIt) {
  EXPECT_EXIT(
      {
        ql::SetLibraryPath(QUILLON_LIBRARY);
        ql::BindExport("NoSuchExport");
      },
      ::testing::ExitedWithCode(2), "no export named NoSuchExport");
}

TEST(Binding, ExportsResolveToDistinctFunctionsOfTheLibrary) {
  ql::SetLibraryPath(QUILLON_LIBRARY);
  void* a = ql::BindExport("d3d_Create");
  void* b = ql::BindExport("ds_Create");
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(ql::BindExport("d3d_Create"), a);
}

}  // namespace
