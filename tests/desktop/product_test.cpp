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

// The product identity and the environment belong to the whole process, so the fixture saves them
// and puts them back for later tests.
class ProductTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = productIdentity(); }
    void TearDown() override {
        setProductIdentity(saved_);
        ::unsetenv("QUARRY_CONFIG_HOME");
        ::unsetenv("QUARRY_BACKEND");
        ::unsetenv("QUARRY_STATE_HOME");
        restore("XDG_STATE_HOME", savedXdg_, hadXdg_);
        restore("HOME", savedHome_, hadHome_);
    }
    // had tells an unset variable from one set to an empty string, which the value alone cannot.
    static void restore(const char* name, const std::string& value, bool had) {
        if (had)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    }
    static bool save(const char* name, std::string& value) {
        // getenv points into the environment, and a later setenv may invalidate it, so the text is
        // copied.
        const char* v = std::getenv(name);
        if (v) value = v;
        return v != nullptr;
    }
    ProductIdentity saved_;
    // Members are initialized in the order of declaration: the strings must stand before the
    // flags, since save() writes into them while the flags are being initialized.
    std::string savedXdg_;
    std::string savedHome_;
    bool hadXdg_ = save("XDG_STATE_HOME", savedXdg_);
    bool hadHome_ = save("HOME", savedHome_);
};

TEST_F(ProductTest, TheSettingsFolderAndVariablesFollowTheName) {
    // Title, folder name and prefix of the environment variables, in that order.
    setProductIdentity({"Quarry", "quarry", "QUARRY"});
    EXPECT_EQ(productIdentity().title, "Quarry");
    ::setenv("QUARRY_CONFIG_HOME", "/tmp/quarry-settings", 1);
    // The program's own variable is the folder as it stands, with no "/quarry" added.
    EXPECT_EQ(registryFolder(), "/tmp/quarry-settings");
    ::unsetenv("QUARRY_CONFIG_HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // 7 is the length of "/quarry": only the last part is checked, because the folder above it
    // depends on the machine.
    const std::string folder = registryFolder();
    EXPECT_EQ(folder.substr(folder.size() - 7), "/quarry") << folder << (xdg ? xdg : "");
    ::setenv("QUARRY_BACKEND", "headless", 1);
    EXPECT_EQ(backendFromEnvironment(), BackendKind::headless);
    EXPECT_STREQ(productEnvironment("BACKEND"), "headless");
}

// The state folder: the program's own variable, else the XDG state folder
// (an absolute one only), else ~/.local/state, each with the program's folder.
TEST_F(ProductTest, TheStateFolderFollowsTheVariablesInTheirOrder) {
    setProductIdentity({"Quarry", "quarry", "QUARRY"});
    ::setenv("HOME", "/home/q", 1);
    struct Case {
        const char* own;
        const char* xdg;
        const char* folder;
    };
    const Case cases[] = {
        {"/srv/own", "/xdg", "/srv/own"},
        {nullptr, "/xdg", "/xdg/quarry"},
        {nullptr, "relative", "/home/q/.local/state/quarry"},
        {nullptr, nullptr, "/home/q/.local/state/quarry"},
    };
    // Each turn sets or clears both variables, so nothing is left over from the case before.
    for (const Case& c : cases) {
        if (c.own)
            ::setenv("QUARRY_STATE_HOME", c.own, 1);
        else
            ::unsetenv("QUARRY_STATE_HOME");
        if (c.xdg)
            ::setenv("XDG_STATE_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(userStateFolder(), c.folder);
    }
}

TEST_F(ProductTest, WithoutANameNoVariableIsRead) {
    setProductIdentity({"", "", ""});
    EXPECT_EQ(productEnvironment("BACKEND"), nullptr);
    const std::string folder = registryFolder();
    EXPECT_EQ(folder.substr(folder.size() - 8), "/desktop");  // the neutral folder
}

}  // namespace
