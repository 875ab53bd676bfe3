// The program's name reaches the desktop layer at start-up: the settings
// folder and the environment variables follow it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "desktop/backend.h"
#include "desktop/product.h"
#include "desktop/registry.h"

using namespace desktop;

namespace {

class ProductTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = productIdentity(); }
    void TearDown() override {
        setProductIdentity(saved_);
        ::unsetenv("QUARRY_CONFIG_HOME");
        ::unsetenv("QUARRY_BACKEND");
    }
    ProductIdentity saved_;
};

TEST_F(ProductTest, TheSettingsFolderAndVariablesFollowTheName) {
    setProductIdentity({"Quarry", "quarry", "QUARRY"});
    EXPECT_EQ(productIdentity().title, "Quarry");
    ::setenv("QUARRY_CONFIG_HOME", "/tmp/quarry-settings", 1);
    EXPECT_EQ(registryFolder(), "/tmp/quarry-settings");
    ::unsetenv("QUARRY_CONFIG_HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = registryFolder();
    EXPECT_EQ(folder.substr(folder.size() - 7), "/quarry") << folder << (xdg ? xdg : "");
    ::setenv("QUARRY_BACKEND", "headless", 1);
    EXPECT_EQ(backendFromEnvironment(), BackendKind::headless);
    EXPECT_STREQ(productEnvironment("BACKEND"), "headless");
}

TEST_F(ProductTest, WithoutANameNoVariableIsRead) {
    setProductIdentity({"", "", ""});
    EXPECT_EQ(productEnvironment("BACKEND"), nullptr);
    const std::string folder = registryFolder();
    EXPECT_EQ(folder.substr(folder.size() - 8), "/desktop");  // the neutral folder
}

}  // namespace
