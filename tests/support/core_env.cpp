// Unit tests link the library's code without loading it as a DLL: this environment does what
// the library's entry routine does at load, once per test program.
#include "device/api.h"
#include <gtest/gtest.h>

namespace {
class CoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override { libraryAttach(); }
};
const ::testing::Environment* const gCoreEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoreEnvironment);
}  // namespace
